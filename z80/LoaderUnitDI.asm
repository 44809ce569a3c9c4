; The screen loader, DI form: loads the screen-interleaved stream of tape
; mode 1 and jumps to the program with interrupts off. The BASIC loader
; calls the body at 23760; it moves its resident part to $FF0D-$FFFF and
; runs there, its stack just below. The patch table follows the body.
        OUTPUT_BIN "LoaderUnitDI.bin", Body, ImageEnd - Body

Resident        EQU $FF0D
ResidentSize    EQU $10000 - Resident
BodyOfs         EQU ResidentImage - Resident - Body  ; run address to body offset

        ORG $5CD0
Body:
        DI
        LD HL,ResidentImage
        LD DE,Resident
        LD BC,ResidentSize
        LDIR
        JP Resident
        NOFLOW
        DB 0,0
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
        JP (IX)

        INCLUDE "LoaderBits.asm"
        NOFLOW
        DS Resident + ResidentSize - $
ResidentEnd:

        DISP 0
        ORG ResidentImage + ResidentSize
PatchTable:
        DW Patch_N + 1 + BodyOfs
        DW Patch_Start + 2 + BodyOfs
        DW Patch_Col1 + 1 + BodyOfs
        DW Patch_Mask1 + 1 + BodyOfs
        DW Patch_Col2 + 1 + BodyOfs
        DW Patch_Mask2 + 1 + BodyOfs
        DW Patch_S1 + 1 + BodyOfs
        DW Patch_S2 + 1 + BodyOfs
ImageEnd:
