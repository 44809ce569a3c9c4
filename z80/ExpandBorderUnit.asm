; The border-flashing decompressor that TEVOCOMPRESS plants when bit 0 of its
; options is set; its bytes are the table in src/asm/compression/ExpandBorderUnit.h. It
; reads the same stream as z80/ExpandUnit.asm and also sends bit 1 of every
; literal byte to the border, so the unpacking shows on screen.
; The three zero words are patched when a block is written.

        ORG     $8000
ExpandBorderUnit:
PatchStream:
        LD      HL,0            ; the stream
PatchUnpack:
        LD      DE,0            ; where the data unpacks to
NextItem:
        LD      A,(HL)
        INC     HL
        CP      $AA
        JR      Z,Run
        CP      $AB
        JR      Z,Reference
        LD      (DE),A          ; a literal
        INC     DE
        AND     2               ; its bit 1 to the border
        OUT     ($FE),A
        JR      NextItem
Run:
        LD      A,(HL)          ; the byte
        INC     HL
        LD      B,(HL)          ; the count; DJNZ makes 0 mean 256
        INC     HL
RunLoop:
        LD      (DE),A
        INC     DE
        DJNZ    RunLoop
        JR      NextItem
Reference:
        LD      C,(HL)          ; the address; 0 is the end item
        INC     HL
        LD      B,(HL)
        LD      A,C
        OR      B
PatchExec:
        JP      Z,0             ; the execution address
        INC     HL
        LD      IXL,C
        LD      IXH,B
        LD      B,(HL)          ; the length
        INC     HL
CopyLoop:
        LD      A,(IX+0)        ; byte by byte, so a copy may overlap its own output
        INC     IX
        LD      (DE),A
        INC     DE
        DJNZ    CopyLoop
        JR      NextItem
ExpandEnd:

StreamAt        EQU     PatchStream+1-ExpandBorderUnit
UnpackAt        EQU     PatchUnpack+1-ExpandBorderUnit
ExecAt          EQU     PatchExec+1-ExpandBorderUnit

        OUTPUT_BIN "ExpandBorderUnit.bin", ExpandBorderUnit, ExpandEnd-ExpandBorderUnit
        EXPORT_SYM "ExpandBorderUnit.sym", $FF
