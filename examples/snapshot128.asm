; A ZX Spectrum 128K snapshot with bank 3 paged in at $C000: the code in
; bank 2 copies a message from bank 3 onto the screen's top line.

        EMULATE_SPECTRUM "128K"
Tevo_P7FFD EQU  $13             ; bank 3 at $C000, the 48K BASIC ROM
Tevo_IM    EQU  1
Tevo_IY    EQU  $5C3A

        ORG     $8000
start:  LD      HL,$C000        ; the message in the paged bank
        LD      DE,$4000
        LD      BC,32
        LDIR
        EI
idle:   HALT
        JR      idle

        ORG     $10000 + 3 * $4000      ; bank 3 in the assembler's 128K space
        DB      "Bank 3 is paged in at $C000.   "

        OUTPUT_SZX "snapshot128.szx"    ; SP and PC from the registers below
        OUTPUT_SNA "snapshot128.sna"
Tevo_PC EQU     start
Tevo_SP EQU     $BFF0
