; User-defined functions on the ZX Spectrum 48K: a table of squares and a
; checksum computed while assembling, with a few of the message directives.
; "tevo examples/functions.asm" prints the checksum line on standard output
; and the TEVOPRINT line on standard error, and writes functions.bin.

[[
FUNCTION square(n) { RETURN n * n }

; The sum of the bytes of a table, kept to 8 bits.
FUNCTION checksum(first, count) BEGIN
  s = 0
  i = 0
  WHILE i < count BEGIN
    s = (s + square(first + i)) & 255
    i = i + 1
  END
  PRINT "checksum of ", count, "squares: ", s
  RETURN s
END

; Swaps two variables through VAR parameters.
FUNCTION swap(VAR a, VAR b) { t = a  a = b  b = t  RETURN 0 }
]]

        ORG     32768
squares:
        DB      square(0), square(1), square(2), square(3)
        DB      square(4), square(5), square(6), square(7)
sum     EQU     checksum(0, 8)
        DB      sum

left    = 1
right   = 2
        swap(left, right)               ; a call as a statement
        TEVOASSERT right = 1, "swap did not swap"
        TEVOPRINT "table at ", squares, "ends at ", $
        OUTPUT_BIN "functions.bin", squares, $ - squares
