; The block loader, EI form: loads the block stream of tape mode 3, then
; returns into the program with the caller's stack, registers and interrupts
; (and the program's bank paged in), so that the program can return to BASIC.
; The BASIC loader calls the body at 23760; it saves the caller's registers
; on the caller's stack, moves its resident part to the loader page + $09 and
; runs there, its stack below it in the same page.
; The body is written for the loader page $7F00; the words named by the
; relocation list get the page's distance from it added. The patch table
; follows the body.
        OUTPUT_BIN "LoaderUnit2EI.bin", Body, ImageEnd - Body

Page            EQU $7F00
Resident        EQU Page + $09
ResidentSize    EQU $100 - $09
BodyOfs         EQU ResidentImage - Resident - Body  ; run address to body offset

        ORG $5CD0
Body:
        DI
        PUSH HL
        PUSH DE
        PUSH BC
        PUSH IX
        EXX
        PUSH BC
        EXX
        LD (SavedSP + 1 - Resident + ResidentImage),SP  ; into the resident part before it moves
        LD HL,ResidentImage
Reloc_Entry1:
        LD DE,Resident
        LD BC,ResidentSize
        LDIR
Reloc_Entry2:
        JP Resident
        NOFLOW
        DS 15
        INCLUDE "LoaderBlocks.asm"
        PUSH IX                 ; the program is entered as if returned into
        POP HL
SavedSP:
        LD SP,0                 ; the caller's stack, as saved by the entry
        EXX
        POP BC
        EXX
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
