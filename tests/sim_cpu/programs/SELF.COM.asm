; Prints a mark and EXECs itself, directly or (with "C" as the first character of its tail) through
; COMMAND.COM /C. When an EXEC fails it prints "E" and the error code as a digit; it always ends
; with exit code 0, so that the chain unwinds.
        bits 16
        org 100h
start:  mov sp, stack_top
        mov ah, 4Ah
        mov bx, (program_end - start + 100h + 15) / 16
        int 21h
        mov dl, '*'
        mov ah, 02h
        int 21h
        mov [block + 4], cs
        mov dx, self
        cmp byte [80h], 2
        jb .run
        mov al, [82h]
        and al, 0DFh
        cmp al, 'C'
        jne .run
        mov word [block + 2], shell_tail
        mov dx, shell
.run:   mov ax, 4B00h
        mov bx, block
        int 21h
        jnc .done
        push ax
        mov dl, 'E'
        mov ah, 02h
        int 21h
        pop dx
        add dl, '0'
        mov ah, 02h
        int 21h
.done:  mov ax, 4C00h
        int 21h
self:   db "C:\SELF.COM", 0
shell:  db "C:\COMMAND.COM", 0
tail:   db 0, 13
shell_tail: db 17, " /C C:\SELF.COM C", 13
block:  dw 0, tail, 0, 0, 0, 0, 0
        times 256 db 0
stack_top:
program_end:
