; Tape mode 2: the program travels inside the BASIC loader itself; a short
; stub copies it to its place and jumps to it.
        ORG     $6000
start:  LD      A,6             ; yellow border
        OUT     ($FE),A
        RET

        OUTPUT_TAP "tape-mode2.tap", "stub", "", start, $ - start, 2
