; A ZX Spectrum 48K program saved as the three snapshot kinds: load any of
; them in an emulator and the border cycles through its colours.

        EMULATE_SPECTRUM "48K"
Tevo_IM EQU     1               ; registers the snapshots start with
Tevo_IY EQU     $5C3A           ; what the ROM's interrupt routine expects

        ORG     $8000
start:  LD      A,0
cycle:  OUT     ($FE),A         ; border colour
        INC     A
        AND     7
        HALT                    ; one colour per frame
        JR      cycle

        OUTPUT_SZX "snapshot48.szx", $FF00, start   ; name, SP, PC
        OUTPUT_Z80 "snapshot48.z80", $FF00, start
        OUTPUT_SNA "snapshot48.sna", $FF00, start   ; PC goes on the stack
