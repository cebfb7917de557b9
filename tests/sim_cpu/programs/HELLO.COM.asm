; A .COM program: a text through 09h, its command tail through 40h, exit code 7.
        bits 16
        org 100h
start:  mov ah, 09h
        mov dx, greeting
        int 21h
        mov ah, 40h             ; the tail as it stands in the PSP
        mov bx, 1
        xor ch, ch
        mov cl, [80h]
        mov dx, 81h
        int 21h
        mov ah, 09h
        mov dx, newline
        int 21h
        mov ax, 4C07h
        int 21h
greeting: db "Hello from a .COM:$"
newline:  db 13, 10, "$"
