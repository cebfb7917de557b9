; Shrinks its block, runs HELLO.COM with a tail and COMMAND.COM /C ECHO, and ends with the
; first child's exit code plus one.
        bits 16
        org 100h
start:  mov sp, stack_top
        mov ah, 4Ah
        mov bx, (program_end - start + 100h + 15) / 16
        int 21h
        jc fail
        mov [block + 4], cs
        mov ax, 4B00h
        mov dx, child
        mov bx, block
        int 21h
        jc fail
        mov ah, 4Dh
        int 21h
        push ax
        mov word [block + 2], shell_tail
        mov ax, 4B00h
        mov dx, shell
        mov bx, block
        int 21h
        pop ax
        jc fail
        inc al
        mov ah, 4Ch
        int 21h
fail:   mov ax, 4CFFh
        int 21h
child:  db "C:\HELLO.COM", 0
shell:  db "C:\COMMAND.COM", 0
tail:   db 6, " a b c", 13
shell_tail: db 11, " /C ECHO hi", 13
block:  dw 0, tail, 0, 0, 0, 0, 0
        times 256 db 0
stack_top:
program_end:
