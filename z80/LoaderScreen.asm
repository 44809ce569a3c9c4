; The resident part of the screen loaders, shared by the DI and EI forms:
; from the image of the resident code to the end of the last block, ready
; to enter the program (the forms differ only in how they enter it).
ResidentImage:

        ORG Resident
        DISPTO ResidentImage
Restart:
        LD SP,Resident
Patch_Start:
        LD IX,0                 ; the program pointer
        LD HL,$4000             ; a clear screen
        LD DE,$4001
        LD BC,$1AFF
        LD (HL),L
        LDIR
        LD A,$0F                ; white border
        OUT ($FE),A
Patch_Col1:
        LD C,0                  ; pair 1's first colour
Patch_Mask1:
        LD D,0                  ; pair 1's edge mask
        INCLUDE "LoaderLeader.asm"

; A record: screen address, then 32 times n program bytes and one screen
; byte, then the checksum. A high address byte of 0 is the terminator.
Record:
        CALL GetByte
        LD IYL,A
        CALL GetByte
        LD IYH,A
        OR A
        JR Z,Terminator
        LD A,C                  ; the data colour changes at every record
Patch_S1:
        XOR 0
Patch_S2:
        ADD A,0
        XOR C
        AND 7
        XOR C
        LD C,A
        LD E,32
RecordLine:
Patch_N:
        LD A,1
RecordProgram:
        PUSH AF
        CALL GetByte
        LD (IX+0),A
        INC IX
        POP AF
        DEC A
        JR NZ,RecordProgram
        CALL GetByte
        LD (IY+0),A
        INC IY
        DEC E
        JR NZ,RecordLine
        CALL GetByte            ; the checksum
        LD A,H
        OR A
        JR Z,Record
        JP Restart

; The execute address, high byte first, and the checksum.
Terminator:
        CALL GetByte
        LD IXH,A
        CALL GetByte
        LD IXL,A
        CALL GetByte
        LD A,H
        OR A
        JP NZ,Restart
