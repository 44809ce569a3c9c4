; A ZX Spectrum program in pasmo's syntax, which tevo does not read as it
; stands: labels without a colon, a macro in pasmo's form, labels named like
; tevo keywords (next, int), a '...' text and NOT. tevo-convert writes it in
; tevo's dialect:
;
;   tevo-convert --from pasmo -o converted examples/pasmo/border.asm
;   cd converted && tevo border.asm
;
; (pasmo border.asm border.bin builds the same bytes.)
        ORG 8000h

colour  MACRO ink
        LD A,ink
        AND 7
        OUT (254),A
        ENDM

start   LD B,int
next    colour B
        HALT
        DJNZ next
        colour 7
        LD HL,message
        RET

int     EQU 16
message DB 'Flash!', 0
mask    DB NOT 0F8h
        END start
