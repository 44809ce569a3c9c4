; Tape mode 3 on the 128K: the block loader loads every used byte of every
; bank (found with OUTPUT_TZX_AUTO) and the loading screen, lines drawn from
; the middle outwards (line order 2), then enters the program with its bank
; paged in.
        EMULATE_SPECTRUM "128K"

        ORG     $4000
        DS      $800,$FF        ; the top third of the screen
        ORG     $5800
        DS      256,$07

        ORG     $8000
start:  LD      A,1
        LD      BC,$7FFD
        OUT     (C),A           ; bank 1 at $C000
        LD      A,($C000)
        OUT     ($FE),A         ; the border shows the byte loaded into bank 1
        DI
        HALT

        NOFLOW
        ORG     $14000          ; bank 1
        DB      3

        OUTPUT_TZX_AUTO "tape-mode3.tzx", "banks", "", 3, start, $02010001
        OUTPUT_TAP_AUTO "tape-mode3.tap", "banks", "", 3, start, $02010001
