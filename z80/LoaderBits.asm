; The byte and edge readers shared by the tape loaders: the bit timing of the
; ZX Spectrum ROM's tape loader. B is the timing counter, C the border
; register (bit 5 follows the EAR level, bits 0-2 are shown), D the edge mask
; that C is exclusive-ored with at every edge, H the running checksum.
; A timeout restarts the including loader at Restart.

; One byte, most significant bit first, into A and L; xored into H.
GetByte:
        LD L,1                  ; marker bit: the byte is complete when it leaves
        LD B,$B4                ; the first bit comes after the caller's work
GetBit:
Reloc_Bits1:
        CALL Edge2
Reloc_Bits2:
        JP NC,Restart
        LD A,$CB                ; a long pair is a 1
        CP B
        RL L
        LD B,$B0
Reloc_Bits3:
        JP NC,GetBit
        LD A,H
        XOR L
        LD H,A
        LD A,L
        RET

; Two edges, then one edge: carry set when the edge came before B overflowed.
Edge2:
Reloc_Bits4:
        CALL Edge1
        RET NC
Edge1:
        LD A,$16
EdgeDelay:
        DEC A
        JR NZ,EdgeDelay
        AND A
EdgeSample:
        INC B
        RET Z
        LD A,$FF                ; no keyboard row: the BREAK key is not read
        IN A,($FE)
        RRA
        RET NC                  ; never taken; keeps the ROM's loop timing
        XOR C
        AND $20
        JR Z,EdgeSample
        LD A,C
        XOR D
        LD C,A
        AND 7
        OR 8
        OUT ($FE),A
        SCF
        RET
