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
; instruction operands
        ld (ix+5),a
        ld a,(iy-3)
        ld (iy+1),7
        bit 7,(ix+1)
        set 0,(hl)
        res 3,(iy+2)
        rlc (ix+4)
        ex af,af'
        ex (sp),ix
        ex de,hl
        in a,(c)
        out (c),a
        in a,(254)
        jp (ix)
        jp (hl)
        jr nz,$+2
        djnz $
        rst 38h
        im 2
        ld a,i
        ld r,a
        adc hl,bc
        sbc a,(hl)
        ld hl,(table)
        ld (table+2),hl
        ld a,2+3 & 1
        ld sp,table+2*2
        add ix,de
        cp (hl)
        neg
        ldir
        push af
        pop iy
        inc (ix+0)
        dec e
        sub 5
        and 0Fh
        or (ix+2)
        xor a
        call nz,table
        ret pe
        jp m,table
; "$" and "." in a data list: the address of the item itself
        .dw ., $, .+1
        .db "ab", .-0x8000, $-0x8000
        .include "inc.s"
        .incbin "data.bin"
