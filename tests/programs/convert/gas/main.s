; GNU as: directives, \param in a macro, keyword and dotted names, comparisons
; (true is -1) and logical operators (true is 1), .include, .incbin.
        .org 0x8000
start:  ld a,10
        ld hl,table
        call sin
        jp exit
        .macro border colour
        ld a,\colour
        out (254),a
        .endm
sin:    ld b,3
loop:   djnz loop
        border 2
        ret
exit:
        .ascii "hello"
        .asciz "a\tb"
        .byte 'A', ~1, 1 << 2+1, 2+3 & 1, -1+2, 3 & 2 == 2, 2*3&1
        .word 7 % 4, 010, 0x1F, 5 > 1, 1 == 1 || 0
table:  .ds 4, 0xAA
player.init: .db 1
        .dw player.init, exp, int
        .equ exp, 3
int = exp*2
        .rept 2
        nop
        .endr
        .include "inc.s"
        .incbin "data.bin"
