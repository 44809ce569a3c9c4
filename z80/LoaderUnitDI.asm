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
        INCLUDE "LoaderScreen.asm"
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
