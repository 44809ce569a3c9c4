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
        include 'inc.asm'
        incbin 'data.bin'
        end
