; A ZX Spectrum Next executable: code in bank 5 (at $4000 under the default
; memory map) and a table in bank 20, a standard loading screen made in
; memory, and a small data block appended after the banks.

        EMULATE_SPECTRUM "NEXT"

        ORG     $6000                   ; bank 5, after the screen
start:  LD      A,2
        OUT     ($FE),A                 ; red border
idle:   JR      idle

        ORG     $40000 + 20 * $4000     ; bank 20 in the Next's address space
table:  DB      "a table far away"

; A loading screen of 6912 bytes, built in bank 9 (cells $64000 upward).
        ORG     $40000 + 9 * $4000
screen: DS      6144, %01010101         ; pixels: stripes
        DS      768, %00111000          ; attributes: white paper, black ink

        OUTPUT_NEX "nex.nex", $5FFE, start, "2.0.0"   ; name, SP, PC, core version
        OUTPUT_NEX_SCREEN "nex.nex", "", $64000, 6912, 1, 2   ; from memory, loading bar in red
        OUTPUT_NEX_DATA "nex.nex", DBLW "level one", DW 1000, 2000
