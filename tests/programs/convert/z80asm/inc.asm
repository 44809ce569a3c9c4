sub_x:  db "sub", 10
.lp:    db 2
        dw .lp, sub_x
