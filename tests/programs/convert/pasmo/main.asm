; pasmo: labels without colons, both macro forms, keyword and dotted names,
; operators that tevo spells or ranks otherwise, INCLUDE, INCBIN, --equ.
        ORG 8000h
start   LD A,10
        LD HL,table
        CALL sin
        JP exit
border  MACRO colour
        LD A,colour
        OUT (254),A
        ENDM
        MACRO twice, val, step
        DB val, val, step
        ENDM
say     MACRO txt
        DB txt, 0
        ENDM
wait    MACRO
        LOCAL again
        LD B,4
again:  DJNZ again
        ENDM
sin:    LD B,3
loop    DJNZ loop
loop_:  border 2
        twice 5, 7
        wait
        wait
        say "a, b"
        say 'it''s'
        RET
exit
        DB 'hello', 0, "it's", 'A'+80h, 'don''t', "a\tb\x41\\"
        DB NOT 1, ~2, 1 SHL 2+1, 2+3 AND 1, -1+2, HIGH 1234h+100h, LOW 1234h
        DW 1=1, 5 > 1, 3 AND 2 = 2, 7 MOD 4, 7 % 4, 010, &H1F, #2F, %0101, 101b, 17o
        DW !0, 1 && 2, 0 || 0, 2 < 1 OR 4, 1 ? 2 : 3
        DW (0-4) / 2, (0-2) SHR 1, -1 = 0FFFFh, exp - 4 < 5, (table-start) MOD 7
table:  DS 4, 0AAh
player.init: DB 1
        DW player.init, exp, int, loop_
exp     EQU 3
int     EQU exp*2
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
        INCLUDE "inc/sub.asm"
        INCBIN inc/data.bin
        IF FLAG AND 1
        DB "F"
        ENDIF
        IF FLAG > 5 || FLAG = 3
        DB "G"
        ENDIF
        REPT 3
        NOP
        ENDM
        REPT 4, cos
        DB cos*3
        ENDM
        END
