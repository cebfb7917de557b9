; The video hook: the INT 10h handler of the resident part, with its own copies of the two register
; operations it needs (refresh code, fifteen timing registers).
;
; Assembled as a flat binary that is placed at offset 992 of the resident part; the resident part is
; the start of a segment (the program's load image, or a resident copy), so every datum is addressed
; relative to CS: the timing register list at 0, the configuration block at 32, the mode map at 804,
; the saved previous handler at 983, the current entry at 987. The signature record follows the hook
; exactly 12Fh bytes after its first instruction; the padding at the end keeps that distance.
;
; On a mode set (AH=00h, or AX=4F02h with the mode in BX bits 0-11) the mode's timing entry, if the
; mode map names one, has its refresh code written before the previous handler runs and its custom
; CRTC values after it. Every register the hook uses is saved; the caller gets back its own flags
; (the IRET pops the ones INT pushed), the other registers as the previous handler left them.
;
; The mode is looked up with REPNE SCASB on its low byte over the map's records; a byte found there
; counts only where a record begins and the whole word matches. A miss (mode 03h, say) costs one
; string instruction and a few checks instead of a pass of the loop per record.

        cpu     386
        bits    16
        org     992

REGISTER_LIST   equ     0
CONFIG_BLOCK    equ     32
MODE_MAP        equ     804
SAVED_HANDLER   equ     983
CURRENT_ENTRY   equ     987

MAP_BYTES       equ     SAVED_HANDLER-2-MODE_MAP    ; the map's records, its end mark not counted
ENTRY_SIZE      equ     20
ENTRY_COUNT     equ     22
ENTRY_FLAGS     equ     0
ENTRY_REFRESH   equ     1
ENTRY_REGISTERS equ     5
CUSTOM_REGISTERS equ    08h

hook:
        cmp     ax, 4F02h
        je      .vesa
        test    ah, ah
        jnz     .pass
        pusha
        mov     bx, ax                  ; AH=00h: the mode is AX, AL's bit 7 included
        jmp     short .lookup
.vesa:
        pusha
        and     bh, 0Fh                 ; VESA: BX without bits 12-15
.lookup:
        mov     byte [cs:CURRENT_ENTRY], 0FFh
        push    es
        push    cs
        pop     es
        cld
        mov     di, MODE_MAP
        mov     cx, MAP_BYTES
        mov     al, bl
.scan_on:
        jcxz    .not_found
.scan:                                  ; the mode's low byte, then the word, then a record start
        repne   scasb
        jne     .not_found
        cmp     [cs:di-1], bx
        jne     .scan_on
        lea     ax, [di-MODE_MAP-1]
        mov     dl, 3
        div     dl
        test    ah, ah
        mov     al, bl
        jnz     .scan_on
        pop     es
        lea     si, [di-1]
.found:
        mov     al, [cs:si+2]
        mov     [cs:CURRENT_ENTRY], al
        call    entry_address
        jc      .set_mode
        mov     bl, [cs:si+ENTRY_REFRESH]
        call    set_refresh_code
.set_mode:
        popa
        pushf
        call    far [cs:SAVED_HANDLER]
        pusha
        mov     al, [cs:CURRENT_ENTRY]
        call    entry_address
        jc      .done
        test    byte [cs:si+ENTRY_FLAGS], CUSTOM_REGISTERS
        jz      .done
        call    write_timing_registers
.done:
        popa
        iret

.pass:
        pushf
        call    far [cs:SAVED_HANDLER]
        iret

.not_found:
        pop     es
        jmp     short .set_mode

; AL = timing entry index -> SI = the entry's offset; carry set for none (FFh or past the table).
entry_address:
        cmp     al, ENTRY_COUNT
        cmc
        jc      .none
        mov     ah, 0
        imul    si, ax, ENTRY_SIZE
        add     si, CONFIG_BLOCK        ; clears carry
.none:
        ret

; DX = CRT controller index port, chosen by Miscellaneous Output bit 0. Uses AL.
crtc_base:
        mov     dx, 3CCh
        in      al, dx
        mov     dx, 3B4h
        test    al, 1
        jz      .mono
        mov     dl, 0D4h
.mono:
        ret

; BL = refresh code: into CR5B bits 0-3, the extended registers unlocked around it.
set_refresh_code:
        call    crtc_base
        mov     ax, 4838h
        out     dx, ax
        mov     ax, 0A539h
        out     dx, ax
        mov     al, 5Bh
        out     dx, al
        inc     dx
        in      al, dx
        and     al, 0F0h
        and     bl, 0Fh
        or      al, bl
        out     dx, al
        dec     dx
        mov     ax, 0038h
        out     dx, ax
        mov     al, 39h
        out     dx, ax
        ret

; SI = timing entry: its fifteen values into the registers of the timing register list, with the
; CR00-CR07 protection (CR11 bit 7) lifted for the writes and set again after them.
write_timing_registers:
        call    crtc_base
        mov     al, 11h
        out     dx, al
        inc     dx
        in      al, dx
        and     al, 7Fh
        out     dx, al
        dec     dx
        xor     bx, bx
.next:
        mov     al, [cs:bx+REGISTER_LIST]
        cmp     al, 0FFh
        je      .protect
        mov     ah, [cs:bx+si+ENTRY_REGISTERS]
        out     dx, ax
        inc     bx
        jmp     short .next
.protect:
        mov     al, 11h
        out     dx, al
        inc     dx
        in      al, dx
        or      al, 80h
        out     dx, al
        ret

hook_end:
        times   12Fh - 1 - (hook_end - hook) db 0

; The last byte before the signature: the Ctrl-C (INT 23h) and Ctrl-Break (INT 1Bh) handler of the
; running program while its hook is attached. A break is ignored, so the program never ends with
; INT 10h still leading into its memory.
break_handler:
        iret
