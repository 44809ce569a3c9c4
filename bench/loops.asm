; The loop and macro benchmark: nested REPT, FOR and LOOP blocks with a macro
; invoked inside expand to about 1,000,000 statements in each pass.
; loops.s is the same program for GNU as (.rept, .irp, .macro); the two give
; the same bytes, which bench/run.sh checks.

; Plots a point: a macro with two parameters and a jump to its own end.
plot    MACRO(px, py)
        ld a,px
        add a,py
        ld (hl),a
        inc l
        jr nz,mexit
        inc h
        ENDM

        ORG $8000
        REPT 680, blk
        ; unrolled code
        FOR col = 0 TO 15
        LOOP 16, row
        ld a,col*8+row
        xor b
        ld (ix+row),a
        ld c,blk & $FF
        LEND
        plot(col, blk & 7)
        NEXT
        ret
        ; a table after the code
        FOR col = 0 TO 15
        db col, blk & $FF
        dw col * 256 + blk
        NEXT
        LEND
