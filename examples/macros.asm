; Macros, procedures, a structure and alignment on the ZX Spectrum 48K:
; clears the screen, sets the border, and moves two sprite records one step
; along their direction tables.

        ORG     32768

; --- Macros: a name, parameters in parentheses, a body up to MEND.
border  MACRO   (colour)
        LD      A,colour
        OUT     (254),A
        MEND

fill    MACRO   (addr, len, value)
        LD      HL,addr
        LD      DE,addr+1
        LD      BC,len-1
        LD      (HL),value
        LDIR
        MEND

; --- A structure: members take offsets from 0, nothing is planted.
sprite  STRUCT
@x      DS      1
@y      DS      1
@dir    DS      1
size    SEND

start:  fill    ($4000, 6144, 0)            ; pixels
        fill    ($5800, 768, %00111000)     ; attributes
        border  (1)
        LD      IX,sprites
        LD      B,count
again:  CALL    move
        LD      DE,size
        ADD     IX,DE
        DJNZ    again
        RET

; --- A procedure: its labels are named move.pexit and so on.
move    PROC
        LD      A,(IX+sprite.dir)
        LD      HL,steps
        ADD     A,L                         ; the table does not cross a page
        LD      L,A
        LD      A,(IX+sprite.x)
        ADD     A,(HL)
        LD      (IX+sprite.x),A
        CP      200
        JR      C,pexit                     ; pexit: the end of the procedure
        LD      (IX+sprite.x),0             ; back to the left edge
        RETP                                ; RET, and the procedure ends

; --- Data: the step table is kept within one 256-byte page.
        MALIGN  256, 0
steps:  DB      1, -1, 2, -2
        MALIGNED

sprites:
        DB      10, 20, 0
        DB      30, 40, 3
count   EQU     ($-sprites)/size
finish:

        OUTPUT_BIN "macros.bin", start, finish-start
