; A first program for the ZX Spectrum 48K: fills the screen attributes
; with a colour and returns to BASIC.

        ORG     32768
start:  LD      HL,$5800        ; attribute area
        LD      DE,$5801
        LD      BC,767
        LD      (HL),%00111000  ; white paper, black ink
        LDIR
        RET
finish:

; The program's bytes, to be loaded at 32768.
        OUTPUT_BIN "hello.bin", start, finish-start
