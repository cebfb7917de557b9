; Echoes the keys it reads with DOS function 08h until Enter, then ends with exit code 5. With "H"
; as the first character of its tail it first points INT 23h at its own handler, which prints "!"
; and returns, so that the call goes on.
        bits 16
        org 100h
start:  cmp byte [80h], 2
        jb .read
        mov al, [82h]
        and al, 0DFh
        cmp al, 'H'
        jne .read
        mov ax, 2523h
        mov dx, handler
        int 21h
.read:  mov ah, 08h
        int 21h
        cmp al, 13
        je .end
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .read
.end:   mov ax, 4C05h
        int 21h
handler:
        push ax
        push dx
        mov dl, '!'
        mov ah, 02h
        int 21h
        pop dx
        pop ax
        iret
