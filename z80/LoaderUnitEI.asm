; The screen loader, EI form: loads the screen-interleaved stream of tape
; mode 1, then returns into the program with the caller's stack, registers
; and interrupts, so that the program can return to BASIC. The BASIC loader
; calls the body at 23760; it saves the caller's registers on the caller's
; stack, moves its resident part to $FD09-$FE1F and runs there, its stack
; below it at $FD00-$FD08. The patch table follows the body.
        OUTPUT_BIN "LoaderUnitEI.bin", Body, ImageEnd - Body

Resident        EQU $FD09
ResidentSize    EQU 279
BodyOfs         EQU ResidentImage - Resident - Body  ; run address to body offset

        ORG $5CD0
Body:
        DI
        PUSH HL
        PUSH DE
        PUSH BC
        PUSH IX
        PUSH IY
        LD (SavedSP + 1 - Resident + ResidentImage),SP  ; into the resident part before it moves
        LD HL,ResidentImage
        LD DE,Resident
        LD BC,ResidentSize
        LDIR
        JP Resident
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
        PUSH IX                 ; the program is entered as if returned into
        POP HL
SavedSP:
        LD SP,0                 ; the caller's stack, as saved by the entry
        POP IY
        POP IX
        POP BC
        POP DE
        EX (SP),HL
        EI
        RET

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
