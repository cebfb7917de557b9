; PROBE.COM, a test program for DOS: prints the INT 10h vector, the environment word (PSP:2Ch) of
; the program whose PSP the signature record behind that vector's hook names, and the DOS memory
; arena, one block a line:
;   INT10 SSSS:OOOO
;   COPYENV EEEE
;   MCB SSSS OWNER OOOO SIZE PPPP NAME
; With "S" as the first character of its command tail it first sets modes 12h and 03h through INT 10h,
; so that a handler in the chain sees mode sets.
        cpu     8086
        bits    16
        org     100h

start:
        cmp     byte [80h], 2
        jb      .report
        mov     al, [82h]
        and     al, 0DFh
        cmp     al, 'S'
        jne     .report
        mov     ax, 0012h
        int     10h
        mov     ax, 0003h
        int     10h
.report:
        mov     dx, vector_text
        mov     ah, 09h
        int     21h
        mov     ax, 3510h
        int     21h
        mov     ax, es
        call    hex_word
        mov     dl, ':'
        call    put_char
        mov     ax, bx
        call    hex_word
        call    new_line

        mov     dx, copy_env_text       ; the signature record's PSP word, 12Fh + 27 bytes after the hook
        mov     ah, 09h
        int     21h
        mov     ax, 3510h
        int     21h
        mov     ax, [es:bx+12Fh+27]
        mov     es, ax
        mov     ax, [es:2Ch]
        call    hex_word
        call    new_line

        mov     ah, 52h
        int     21h
        mov     ax, [es:bx-2]           ; first block header
.block:
        mov     es, ax
        mov     al, [es:0]
        cmp     al, 'M'
        je      .show
        cmp     al, 'Z'
        jne     .done
.show:
        mov     dx, block_text
        mov     ah, 09h
        int     21h
        mov     ax, es
        call    hex_word
        mov     dx, owner_text
        mov     ah, 09h
        int     21h
        mov     ax, [es:1]
        call    hex_word
        mov     dx, size_text
        mov     ah, 09h
        int     21h
        mov     ax, [es:3]
        call    hex_word
        mov     dl, ' '
        call    put_char
        mov     si, 8
.name:
        mov     dl, [es:si]
        cmp     dl, 20h
        jb      .name_done
        cmp     dl, 7Eh
        ja      .name_done
        call    put_char
        inc     si
        cmp     si, 16
        jb      .name
.name_done:
        call    new_line
        cmp     byte [es:0], 'Z'
        je      .done
        mov     ax, es
        add     ax, [es:3]
        inc     ax
        jmp     .block
.done:
        mov     ax, 4C00h
        int     21h

; AX as four hexadecimal digits.
hex_word:
        push    cx
        push    ax
        mov     cx, 4
.digit:
        push    cx
        mov     cl, 4
        rol     ax, cl
        pop     cx
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 7
.put:
        mov     dl, al
        call    put_char
        pop     ax
        loop    .digit
        pop     ax
        pop     cx
        ret

put_char:
        push    ax
        mov     ah, 02h
        int     21h
        pop     ax
        ret

new_line:
        mov     dl, 0Dh
        call    put_char
        mov     dl, 0Ah
        jmp     put_char

vector_text     db      'INT10 $'
copy_env_text   db      'COPYENV $'
block_text      db      'MCB $'
owner_text      db      ' OWNER $'
size_text       db      ' SIZE $'
