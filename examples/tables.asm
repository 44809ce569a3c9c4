; Tables and unrolled code built by conditional assembly and loops, for the
; ZX Spectrum 48K: a table of screen line addresses, a copy loop unrolled
; when FAST is set, a jump table chosen case by case, and a message with the
; top bit set on its last character.

FAST    EQU     1

        ORG     32768
start:  LD      HL,message
        LD      DE,$4000
        IF FAST
        LOOP 16                 ; 16 x LDI: faster than LDIR
        LDI
        LEND
        ELSE
        LD      BC,16
        LDIR
        ENDIF
        RET

; The address of the first pixel row of each character line.
rows:   FOR y = 0 TO 184 STEP 8
        DW      $4000 + ((y & $38) << 2) + ((y & $C0) << 5)
        NEXT

; One entry per key class: 0 starts again, 1 and 2 return, others do nothing.
keys:   FOR kind = 0 TO 3
        SWITCH kind
        CASE 0
        JP      start
        ENDCASE
        CASE 1..2
        JP      done
        ENDCASE
        DEFAULT
        NOP
        NOP
        NOP
        ENDSWITCH
        NEXT
done:   RET

; The text, one DB per character, the last one marked.
message:
        FOR ch = "" TO "TEVO"
        IF ch = "O"
        DB      ch | $80
        ELSE
        DB      ch
        ENDIF
        NEXT
        DS      12              ; the rest of the 16 bytes copied
finish:

        OUTPUT_BIN "tables.bin", start, finish-start
