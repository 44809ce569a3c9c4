; An Amstrad CPC 64K snapshot ("MV - SNA"): the program sits at $4000 and
; loops, with A and HL set from the register symbols.

        EMULATE_SPECTRUM "CPC64"
Tevo_AF EQU     $4200
Tevo_HL EQU     $C000           ; start of the CPC screen

        ORG     $4000
start:  LD      (HL),A
        INC     HL
        JR      start

        OUTPUT_SNA "cpc.sna", $BFF0, start
