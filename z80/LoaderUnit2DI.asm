; The block loader, DI form: loads the block stream of tape modes 3 and 4
; and jumps to the program with interrupts off and the program's bank paged
; in. The BASIC loader calls the body at 23760; it moves its resident part to
; the loader page + $20 and runs there, its stack below it in the same page.
; The body is written for the loader page $7F00; the words named by the
; relocation list get the page's distance from it added. The patch table
; follows the body.
        OUTPUT_BIN "LoaderUnit2DI.bin", Body, ImageEnd - Body

Page            EQU $7F00
Resident        EQU Page + $20
ResidentSize    EQU $100 - $20
BodyOfs         EQU ResidentImage - Resident - Body  ; run address to body offset

        ORG $5CD0
Body:
        DI
        LD HL,ResidentImage
Reloc_Entry1:
        LD DE,Resident
        LD BC,ResidentSize
        LDIR
Reloc_Entry2:
        JP Resident
        NOFLOW
        DB 0,0
        INCLUDE "LoaderBlocks.asm"
        JP (IX)

        INCLUDE "LoaderBits.asm"
        NOFLOW
        DS Resident + ResidentSize - $
ResidentEnd:

        DISP 0
        ORG ResidentImage + ResidentSize
PatchTable:
        DB Patch_Col1 + 1 + BodyOfs
        DB Patch_Mask1 + 1 + BodyOfs
        DB Patch_Col2 + 1 + BodyOfs
        DB Patch_Mask2 + 1 + BodyOfs
        DB Patch_S1 + 1 + BodyOfs
        DB Patch_S2 + 1 + BodyOfs
        DB Reloc_Entry1 + 1 - Body
        DB Reloc_Entry2 + 1 - Body
        DB Reloc_Restart + 1 + BodyOfs
        DB Reloc_Lead1 + 1 + BodyOfs
        DB Reloc_Lead2 + 1 + BodyOfs
        DB Reloc_Lead3 + 1 + BodyOfs
        DB Reloc_Lead4 + 1 + BodyOfs
        DB Reloc_Lead5 + 1 + BodyOfs
        DB Reloc_Rec1 + 1 + BodyOfs
        DB Reloc_Rec2 + 1 + BodyOfs
        DB Reloc_Rec3 + 1 + BodyOfs
        DB Reloc_Rec4 + 1 + BodyOfs
        DB Reloc_Rec5 + 1 + BodyOfs
        DB Reloc_Rec6 + 1 + BodyOfs
        DB Reloc_Rec7 + 1 + BodyOfs
        DB Reloc_Rec8 + 1 + BodyOfs
        DB Reloc_Rec9 + 1 + BodyOfs
        DB Reloc_Bits1 + 1 + BodyOfs
        DB Reloc_Bits2 + 1 + BodyOfs
        DB Reloc_Bits3 + 1 + BodyOfs
        DB Reloc_Bits4 + 1 + BodyOfs
        DB 0
ImageEnd:
