; A ZX Spectrum 48K program with its debugging data: the snapshot to load
; in an emulator or a debugger's simulator, and the SLD file beside it that
; maps every address back to these lines (see "Debugging with DeZog" in the
; README). The border runs through its colours, one step per frame.

        EMULATE_SPECTRUM "48K"
Tevo_IM EQU     1
Tevo_IY EQU     $5C3A
STEPS   EQU     8

; Writes the colour in A to the border.
border  MACRO   (colour)
        LD      A,colour
        OUT     ($FE),A
        MEND

        ORG     $8000
start:  LD      HL,count        ; WPMEM count,1,w
again:  CALL    colours
        INC     (HL)            ; one more round
        JR      again

colours PROC
        LD      B,STEPS
loop1:  LD      A,B
        DEC     A
        border  (A)
        HALT
        DJNZ    loop1           ; LOGPOINT [border] step ${B}
        RET
        PEND

count:  DB      0

        OUTPUT_SNA "debug48.sna", $FF00, start
        OUTPUT_SLD "debug48.sld"
