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
