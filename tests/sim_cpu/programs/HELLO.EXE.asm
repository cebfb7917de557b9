; An MZ program: code, data and stack in segments of their own (the data segment through a
; relocation), the program path read from the environment, exit code 2Ah.
        bits 16
        org 0
%define IMG(x) ((x) - image)
        db "MZ"
        dw (file_end - $$) % 512                ; bytes in the last page
        dw ((file_end - $$) + 511) / 512        ; pages
        dw 1                                    ; relocations
        dw (image - $$) / 16                    ; header paragraphs
        dw 40h                                  ; minimum extra paragraphs
        dw 0FFFFh                               ; maximum
        dw IMG(stack_start) / 16                ; SS, relative to the image
        dw 100h                                 ; SP
        dw 0                                    ; checksum
        dw IMG(start)                           ; IP
        dw 0                                    ; CS, relative to the image
        dw relocation                           ; relocation table
        dw 0                                    ; overlay
relocation:
        dw IMG(fixup) + 1, 0                    ; the immediate of "mov ax, data paragraph"
        align 16, db 0

image:
start:
fixup:  mov ax, IMG(data_start) / 16            ; the loader adds the image's segment
        mov ds, ax
        mov ah, 09h
        mov dx, message - data_start
        int 21h
        mov es, [es:2Ch]                        ; environment: strings, empty string, 1, path
        xor di, di
.skip:  cmp byte [es:di], 0
        je .string_end
        inc di
        jmp .skip
.string_end:
        inc di
        cmp byte [es:di], 0
        jne .skip
        add di, 3
        mov si, di
.length:
        cmp byte [es:si], 0
        je .print
        inc si
        jmp .length
.print: mov cx, si
        sub cx, di
        mov dx, di
        push es
        pop ds
        mov ah, 40h
        mov bx, 1
        int 21h
        mov ax, ss                              ; the stack is the header's: SS = CS + its paragraph
        mov bx, cs
        sub ax, bx
        cmp ax, IMG(stack_start) / 16
        jne .wrong
        cmp sp, 100h
        jne .wrong
        mov ax, 4C2Ah
        int 21h
.wrong: mov ax, 4C01h
        int 21h

        align 16, db 0
data_start:
message: db "Hello from an .EXE at $"
        align 16, db 0
stack_start:
        times 100h db 0
file_end:
