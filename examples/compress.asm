; In-image compression on the ZX Spectrum 48K: a program with a large table
; is packed into a self-extracting block at $5B00 (the default work address).
; Loaded there and run from $5B00, the block unpacks the program to 32768
; and jumps to its start.

        ORG     32768
start:  LD      HL,$5800        ; colour the screen from the table
        LD      DE,table
        LD      BC,768
fill:   LD      A,(DE)
        LD      (HL),A
        INC     HL
        INC     DE
        DEC     BC
        LD      A,B
        OR      C
        JR      NZ,fill
        RET
table:  DS      256,%00111000   ; white paper, black ink
        DS      256,%00101000   ; cyan paper
        DS      256,%00110000   ; yellow paper
finish:

; Pack [start, finish), unpack to start and run it from there.
        TEVOCOMPRESS start, finish, start
blockend:                       ; the block ends here

        OUTPUT_BIN "compress.bin", $5B00, blockend-$5B00
