; The resident part of the block loaders, shared by the DI and EI forms:
; from the image of the resident code to the end of the last block, ready
; to enter the program (the forms differ only in how they enter it).
ResidentImage:

        ORG Resident
        DISPTO ResidentImage
Restart:
Reloc_Restart:
        LD SP,Resident
        LD HL,$4000             ; a clear screen
        LD DE,$4001
        LD BC,$1AFF
        LD (HL),L
        LDIR
        EXX
        LD BC,$7FFD             ; the 128K paging port, kept ready
        EXX
        LD A,$0F                ; white border
        OUT ($FE),A
Patch_Col1:
        LD C,0                  ; pair 1's first colour
Patch_Mask1:
        LD D,0                  ; pair 1's edge mask
        INCLUDE "LoaderLeader.asm"

; A record: address, bank, count (0 for 256), the bytes, the checksum. A
; bank byte with any of bits 5-7 set is the terminator: its address is the
; execute address and its checksum follows.
Record:
Reloc_Rec1:
        CALL GetByte
        LD IXL,A
Reloc_Rec2:
        CALL GetByte
        LD IXH,A
Reloc_Rec3:
        CALL GetByte
        AND $0F                 ; the bank and the screen;
        OR $10                  ; the 48K BASIC ROM stays paged in
        EXX
        OUT (C),A
        EXX
        LD A,L
        AND $E0
        JR NZ,Terminator
Reloc_Rec4:
        CALL GetByte
        LD E,A
        LD A,C                  ; the data colour changes at every record
Patch_S1:
        XOR 0
Patch_S2:
        ADD A,0
        XOR C
        AND 7
        XOR C
        LD C,A
RecordByte:
Reloc_Rec5:
        CALL GetByte
        LD (IX+0),A
        INC IX
        DEC E
        JR NZ,RecordByte
Reloc_Rec6:
        CALL GetByte            ; the checksum
        LD A,H
        OR A
        JR Z,Record
Reloc_Rec8:
        JP Restart

Terminator:
Reloc_Rec7:
        CALL GetByte
        LD A,H
        OR A
Reloc_Rec9:
        JP NZ,Restart
