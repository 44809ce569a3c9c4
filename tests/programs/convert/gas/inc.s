sub_x:  .db "sub", 10
        .dw sub_x
