; Tape mode 4: the block loader loads block 0 (the program at $8000) and the
; screen; a second, segmented stream of the other blocks follows on the tape
; for the program's own loader to read (with the turbo timings set below,
; TZX only). This program only shows that it runs.
zx_custompulselength_zero = 600
zx_custompulselength_one = 1200

        ORG     $4000
        DS      32,$FF

        ORG     $8000
start:  LD      A,5             ; cyan border
        OUT     ($FE),A
        DI
        HALT

        NOFLOW
        ORG     $C000           ; data for the second stream
        DS      512,$3C

        ; 2 segments, 16 delay bits, then block 1 at $C000
        OUTPUT_TZX "tape-mode4.tzx", "segments", "", start, 16, 4, start, $00010001, 2, 16, $C000, 512
