; Writes into the system ROM.
        bits 16
        org 100h
        mov ax, 0F000h
        mov es, ax
        mov byte [es:1234h], 1
        mov ax, 4C00h
        int 21h
