; The leader and sync search shared by the tape loaders, with the timing of
; the ZX Spectrum ROM's tape loader, so that standard-speed blocks load.
; On entry C is the border register (bit 5 follows the EAR level) and D the
; edge mask of colour pair 1; Restart is the including loader's restart.
; On exit the border register and the edge mask are pair 2's and the running
; checksum H is 0.
LeaderStart:
Reloc_Lead1:
        CALL Edge1
        JR NC,Restart
        LD HL,$0415             ; about a second, for the tape to settle
LeaderWait:
        DJNZ LeaderWait
        DEC HL
        LD A,H
        OR L
        JR NZ,LeaderWait
Reloc_Lead2:
        CALL Edge2
        JR NC,Restart
LeaderPair:                     ; 256 pulse pairs of the leader's length
        LD B,$9C
Reloc_Lead3:
        CALL Edge2
        JR NC,Restart
        LD A,$C6
        CP B
        JR NC,LeaderStart       ; too short: not a leader, start again
        INC H
        JR NZ,LeaderPair
LeaderSync:                     ; the short first sync pulse
        LD B,$C9
Reloc_Lead4:
        CALL Edge1
        JR NC,Restart
        LD A,B
        CP $D4
        JR NC,LeaderSync
Reloc_Lead5:
        CALL Edge1              ; the second sync edge
        JR NC,Restart
        LD A,C
        AND $20                 ; keep the EAR level
Patch_Col2:
        OR 0                    ; pair 2's first colour
        LD C,A
Patch_Mask2:
        LD D,0                  ; pair 2's edge mask
        LD H,0                  ; running checksum
