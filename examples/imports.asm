; Imports on the ZX Spectrum 48K: the bytes of a binary file and of an
; Intel HEX file placed in the image, next to code that uses them.
; TEVOSRCDIR is this file's folder, so the data files are found from
; wherever tevo is run. Writes imports.bin.

        ORG     32768
start:  LD      HL,table                ; table: the 8 bytes of table.bin
        LD      DE,patch                ; patch: the bytes of patch.hex
        RET
table:  IMPORT_BIN TEVOSRCDIR + "/table.bin"
patch:  DS      8                       ; room, filled in below
        IMPORT_HEX TEVOSRCDIR + "/patch.hex", patch
        IMPORT_BIN TEVOSRCDIR + "/table.bin", patch + 6, 2, 6   ; bytes 7 and 8 over the last two
        OUTPUT_BIN "imports.bin", start, $ - start
