; Folder parts written with backslashes, in escaped ("\\") and verbatim (@"")
; strings, in INCLUDE, IMPORT_BIN and OUTPUT_BIN: the same files on every host.
        ORG     $8000
        INCLUDE "inc\\defs.asm"
start:  LD      A,VALUE
        RET
table:  IMPORT_BIN "data\\table.bin"
        IMPORT_BIN @"data\table.bin", $9000, 2, 1
finish:
        OUTPUT_BIN "out\\sub\\prog.bin", start, finish-start
        OUTPUT_BIN @"out\part.bin", $9000, 2
