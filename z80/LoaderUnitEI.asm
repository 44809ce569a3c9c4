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
        INCLUDE "LoaderScreen.asm"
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
