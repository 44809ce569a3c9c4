; Included through a backslashed folder part.
VALUE   EQU     $2A
