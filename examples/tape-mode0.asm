; Tape mode 0: a plain CODE file (a standard header and data block) for
; LOAD "" CODE, then RANDOMIZE USR 32768 to run it.
        ORG     $8000
start:  LD      A,4             ; green border
        OUT     ($FE),A
        RET

        OUTPUT_TAP "tape-mode0.tap", "code", "", start, $ - start
