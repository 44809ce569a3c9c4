sub.x:  DB "sub", 10
ent     DB 2
        DW ent, sub.x, sin
