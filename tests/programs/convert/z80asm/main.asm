; z80asm: keyword and dotted names, names local to a macro, operators that
; tevo ranks otherwise, a leading-zero octal number, include, incbin.
        org 0x8000
start:  ld a,10
        ld hl,table
        call sin
        jp exit
border: macro colour
        ld a,colour
        out (254),a
        endm
wait:   macro count
        ld b,count
.again: djnz .again
        endm
sin:    ld b,3
.loop:  djnz .loop
        border 2
        wait 3
        wait 1+1
        ret
exit:
        db 'hello', 0
        db "a\tb\n", 'A'
        db ~1, 1 << 2+1, 2+3 & 1, -1+2, 3 & 2 == 2
        dw 7 * 4, 010, &h1F, %0101, 101b, 17o, 5 > 1
table:  ds 4, 0AAh
player.init: db 1
        dw player.init, exp, int
exp:    equ 3
int:    equ exp*2
; mnemonics, registers and directives in mixed case (tevo reads those as names)
        Nop
        Ld A,b
        Jr Nz,$+2
        Db 1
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
        include 'inc.asm'
        incbin 'data.bin'
        end
