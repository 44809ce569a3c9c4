; One program written out in several formats.
        ORG     $8000
start:  LD      A,(IX+5)
        JR      start
table:  DB      1,2,"AB",$FF
        DW      table
finish:
        OUTPUT_BIN   "prog.bin", start, finish-start
        OUTPUT_INTEL "prog.hex", start, finish-start
