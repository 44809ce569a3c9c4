; Tape mode 1: a self-loading tape. LOAD "" runs the BASIC loader, whose
; machine code loads the program and draws the loading screen in the same
; stream. The program lies in $5CDE-$FCFF, so interrupts come back on and it
; returns to BASIC with RET.
        ORG     $4000           ; a loading screen: a few lines of ink
        DS      32,$FF
        ORG     $4700
        DS      32,$AA
        ORG     $5800           ; and the top attribute row
        DS      32,$0E

        ORG     $8000
start:  LD      A,2             ; red border
        OUT     ($FE),A
        RET
        DS      200,$C9

        ; border options $00010001: blue/black leader, black/blue data
        OUTPUT_TAP "tape-mode1.tap", "screen", "", start, $ - start, 1, start, $00010001
        OUTPUT_TZX "tape-mode1.tzx", "screen", "A mode-1 tape", start, $ - start, 1, start
