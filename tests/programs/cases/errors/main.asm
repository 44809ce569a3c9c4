; Errors are printed once, in the final pass, one per line.
        ORG     $8000
        LD      A,300
        LD      B,(HL
        JR      nowhere
        INCLUDE "part.asm"
