# The loop and macro benchmark in GNU as form: the same program as loops.asm,
# written with .rept, .irp and .macro, giving the same bytes.

# Plots a point: a macro with two parameters and a jump to its own end.
        .macro plot px, py
        ld a,\px
        add a,\py
        ld (hl),a
        inc l
        jr nz,1f
        inc h
1:
        .endm

        .org 0x8000
        .set blk,0
        .rept 680
        # unrolled code
        .irp col,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .irp row,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        ld a,\col*8+\row
        xor b
        ld (ix+\row),a
        ld c,blk & 0xFF
        .endr
        plot \col, blk&7
        .endr
        ret
        # a table after the code
        .irp col,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .byte \col, blk & 0xFF
        .word \col * 256 + blk
        .endr
        .set blk,blk+1
        .endr
