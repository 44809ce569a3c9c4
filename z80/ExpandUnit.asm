; The plain decompressor that TEVOCOMPRESS plants after its stream; its bytes
; are the table in src/asm/compression/ExpandUnit.h. It reads the stream item by item:
;   b            (any byte but $AA and $AB)  the byte b
;   $AA b n      n copies of b (n = 0: 256)
;   $AB lo hi n  n bytes (0: 256) copied from the unpacked data at hi*256+lo
;   $AB 0 0      the end: jump to the execution address
; The three zero words are patched when a block is written. The code uses
; no stack and only relative jumps, so it runs wherever it is put.

        ORG     $8000
ExpandUnit:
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
        DB      $21             ; the table's last byte, after the code
ExpandEnd:

StreamAt        EQU     PatchStream+1-ExpandUnit
UnpackAt        EQU     PatchUnpack+1-ExpandUnit
ExecAt          EQU     PatchExec+1-ExpandUnit

        OUTPUT_BIN "ExpandUnit.bin", ExpandUnit, ExpandEnd-ExpandUnit
        EXPORT_SYM "ExpandUnit.sym", $FF
