; KEYFEED.COM: feeds keys to the next program, for the DOSBox scenarios.
;
;   KEYFEED 1C0D 011B ...   stays resident; each word is a BIOS key (scan code, character)
;   KEYFEED D               appends the text screen (4,000 bytes) to C:\SCREENS.BIN and ends
;
; Keys put into the BIOS buffer ahead of time would be swallowed by a program's keyboard flush, so
; the resident part watches the console status polls (INT 21h AH=0Bh) and offers the next key, with
; INT 16h AH=05h, only after two polls in a row found the buffer empty: a flush has ended and the
; program is waiting. Before each key it appends the text screen to SCREENS.BIN, so that a test can
; see what the program showed when the key came.

        cpu     386
        bits    16
        org     100h

start:
        jmp     install

old_int21:      dd      0
empty_polls:    db      0
next_key:       dw      keys
end_keys:       dw      keys
dump_name:      db      'C:\SCREENS.BIN', 0

int21:
        cmp     ah, 0Bh
        jne     .chain
        pusha
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     ax, [1Ah]
        cmp     ax, [1Ch]
        pop     ds
        jne     .done                   ; a key is waiting: the program will take it
        inc     byte [cs:empty_polls]
        cmp     byte [cs:empty_polls], 2
        jb      .done
        mov     bx, [cs:next_key]
        cmp     bx, [cs:end_keys]
        jae     .done
        call    dump_screen
        mov     bx, [cs:next_key]
        mov     cx, [cs:bx]
        mov     ah, 05h
        int     16h
        add     word [cs:next_key], 2
        mov     byte [cs:empty_polls], 0
.done:
        popa
.chain:
        jmp     far [cs:old_int21]

; Appends 4,000 bytes of the text screen (B800h, or B000h on a monochrome CRTC) to SCREENS.BIN.
dump_screen:
        pusha
        push    ds
        push    cs
        pop     ds
        mov     dx, dump_name
        mov     ax, 3D01h
        int     21h
        jnc     .opened
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      .out
.opened:
        mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     ax, 0B800h
        cmp     word [63h], 3B4h
        jne     .colour
        mov     ax, 0B000h
.colour:
        pop     ds
        push    ds
        mov     ds, ax
        xor     dx, dx
        mov     cx, 4000
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
.out:
        pop     ds
        popa
        ret

MAX_KEYS        equ     100
keys:           times   MAX_KEYS dw 0

install:
        mov     si, 81h
        mov     di, keys
        cld
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
        cmp     al, 0Dh
        je      .parsed
        cmp     al, 'D'
        je      .dump_only
        cmp     al, 'd'
        je      .dump_only
        xor     dx, dx                  ; one hexadecimal word
.digit:
        cmp     al, '0'
        jb      .word_end
        cmp     al, '9'
        jbe     .decimal
        or      al, 20h
        cmp     al, 'a'
        jb      .word_end
        cmp     al, 'f'
        ja      .word_end
        sub     al, 'a' - 10
        jmp     short .add
.decimal:
        sub     al, '0'
.add:
        shl     dx, 4
        or      dl, al
        lodsb
        jmp     short .digit
.word_end:
        mov     [di], dx
        add     di, 2
        dec     si
        cmp     di, keys + 2 * MAX_KEYS
        jb      .skip
.parsed:
        mov     [end_keys], di
        mov     ax, 3521h
        int     21h
        mov     [old_int21], bx
        mov     [old_int21 + 2], es
        mov     dx, int21
        mov     ax, 2521h
        int     21h
        mov     dx, di
        add     dx, 15
        shr     dx, 4
        mov     ax, 3100h
        int     21h

.dump_only:
        call    dump_screen
        mov     ax, 4C00h
        int     21h
