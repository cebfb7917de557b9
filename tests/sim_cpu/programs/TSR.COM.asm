; Stays resident with a video hook that counts the calls that reach it and passes them on.
        bits 16
        org 100h
start:  jmp install
count:  dw 0
previous: dd 0
hook:   inc word [cs:count]
        jmp far [cs:previous]
resident_end:

install:
        mov ax, 3510h
        int 21h
        mov [previous], bx
        mov [previous + 2], es
        mov ax, 2510h
        mov dx, hook
        int 21h
        mov ax, 3100h
        mov dx, (resident_end - start + 100h + 15) / 16
        int 21h
