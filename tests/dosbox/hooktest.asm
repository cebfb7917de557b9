; HOOKTEST.COM: runs the video hook of OGXMODE.EXE on a real x86 (DOSBox), for the DOSBox scenarios.
;
; Reads the resident part (the first 1,324 bytes of the load image) of OGXMODE.EXE in the current
; directory to a paragraph of its own, gives timing entry 0 (mode 12h) custom registers (the values the
; BIOS sets for mode 12h, with CR5E changed to 40h), points INT 10h at the hook and checks:
;   1  a mode set of 12h through the hook writes the entry's registers afterwards (CR5E = 40h)
;   2  the current entry is 0 after it
;   3  the mode set gets back BX CX DX SI DI BP and the caller's carry flag
;   4  AH=0Fh passes through: AL = 12h, BX CX DX SI DI BP kept, the caller's carry kept
;   5  AX=4F02h with BX=4012h is looked up as mode 12h (current entry 0, CR5E written again)
;   6  AX=0083h matches nothing: current entry FFh, CR5E left alone
;   7  AX=0003h matches nothing either, though its low byte occurs in the map (entry numbers, 103h)
;   8  AX=4F02h with BX=0212h finds a record far into the map: current entry 3
; then puts the vector back and prints "HOOK " and P (passed) or F (failed) for each check.
; Exit code 0 when every check passed, else 1.

        cpu     386
        bits    16
        org     100h

SAVED_HANDLER   equ     983
CURRENT_ENTRY   equ     987
HOOK            equ     992
ENTRY0          equ     32
CRTC            equ     3D4h
MAGIC           equ     40h

start:
        mov     dx, exe_name
        mov     ax, 3D00h
        int     21h
        jc      fail
        mov     bx, ax
        mov     dx, header
        mov     cx, 32
        mov     ah, 3Fh
        int     21h
        mov     ax, [header + 8]        ; header paragraphs -> CX:DX bytes
        mov     dx, ax
        shl     dx, 4
        mov     cx, ax
        shr     cx, 12
        mov     ax, 4200h
        int     21h
        mov     dx, image
        mov     cx, 1324
        mov     ah, 3Fh
        int     21h
        jc      fail
        cmp     ax, 1324
        jne     fail
        mov     ah, 3Eh
        int     21h
        mov     ax, cs
        add     ax, 10h + (image - $$) / 16
        mov     [image_segment], ax

        ; Entry 0: the registers the BIOS sets for mode 12h, CR5E changed; refresh code 5.
        mov     ax, 0012h
        int     10h
        call    unlock
        mov     es, [image_segment]
        mov     byte [es:ENTRY0], 08h
        mov     byte [es:ENTRY0 + 1], 5
        xor     bx, bx
.read:
        mov     al, [es:bx]             ; timing register list
        cmp     al, 0FFh
        je      .read_done
        mov     dx, CRTC
        out     dx, al
        inc     dx
        in      al, dx
        mov     [es:bx + ENTRY0 + 5], al
        inc     bx
        jmp     .read
.read_done:
        mov     byte [es:ENTRY0 + 5 + 14], MAGIC
        mov     ax, 0003h
        int     10h

        ; Hook INT 10h.
        mov     ax, 3510h
        int     21h
        push    ds
        mov     ds, [image_segment]
        mov     [SAVED_HANDLER], bx
        mov     [SAVED_HANDLER + 2], es
        mov     dx, HOOK
        mov     ax, 2510h
        int     21h
        pop     ds
        mov     es, [image_segment]

        ; 1-3: mode 12h through the hook.
        call    clear_5e
        mov     ax, 0012h
        call    call_with_marks
        call    read_5e
        cmp     al, MAGIC
        call    result
        cmp     byte [es:CURRENT_ENTRY], 0
        call    result
        call    marks_kept
        call    result

        ; 4: pass-through.
        mov     ax, 0F00h
        call    call_with_marks
        cmp     al, 12h
        jne     .four
        call    marks_kept_but_bx
.four:
        call    result

        ; 5: VESA with bit 14 set.
        call    clear_5e
        mov     ax, 4F02h
        mov     bx, 4012h
        int     10h
        mov     es, [image_segment]
        call    read_5e
        cmp     al, MAGIC
        jne     .five
        cmp     byte [es:CURRENT_ENTRY], 0
.five:
        call    result

        ; 6: a mode no record names.
        call    clear_5e
        mov     ax, 0083h
        int     10h
        mov     es, [image_segment]
        call    read_5e
        cmp     al, 0
        jne     .six
        cmp     byte [es:CURRENT_ENTRY], 0FFh
.six:
        call    result

        ; 7: a byte of the map that begins no record.
        mov     ax, 0003h
        int     10h
        mov     es, [image_segment]
        cmp     byte [es:CURRENT_ENTRY], 0FFh
        call    result

        ; 8: a record near the map's end.
        mov     ax, 4F02h
        mov     bx, 0212h
        int     10h
        mov     es, [image_segment]
        cmp     byte [es:CURRENT_ENTRY], 3
        call    result

        ; Vector back, text mode, the results.
        push    ds
        lds     dx, [es:SAVED_HANDLER]
        mov     ax, 2510h
        int     21h
        pop     ds
        mov     ax, 0003h
        int     10h
        mov     dx, results
        mov     ah, 09h
        int     21h
        mov     al, [failed]
        mov     ah, 4Ch
        int     21h

fail:
        mov     dx, cannot
        mov     ah, 09h
        int     21h
        mov     ax, 4C02h
        int     21h

; ZF -> 'P' or 'F' into the next result place.
result:
        mov     al, 'P'
        je      .store
        mov     al, 'F'
        mov     byte [failed], 1
.store:
        mov     di, [result_at]
        mov     [di], al
        inc     word [result_at]
        ret

unlock:
        mov     dx, CRTC
        mov     ax, 4838h
        out     dx, ax
        mov     ax, 0A539h
        out     dx, ax
        ret

clear_5e:
        call    unlock
        mov     ax, 005Eh
        out     dx, ax
        ret

read_5e:
        call    unlock
        mov     al, 5Eh
        out     dx, al
        inc     dx
        in      al, dx
        ret

; INT 10h with AX as given, marks in BX CX DX SI DI BP and the carry flag set; the registers after
; the call are kept in `after`, AX returned, ES = the image segment.
call_with_marks:
        mov     bx, 0B0Bh
        mov     cx, 0C0Ch
        mov     dx, 0D0Dh
        mov     si, 5151h
        mov     di, 0D1D1h
        push    bp
        mov     bp, 0B9B9h
        stc
        int     10h
        pushf
        mov     [after_bp], bp
        pop     word [after_flags]
        pop     bp
        mov     [after_bx], bx
        mov     [after_cx], cx
        mov     [after_dx], dx
        mov     [after_si], si
        mov     [after_di], di
        mov     es, [image_segment]
        ret

; ZF set when the marks came back and the carry was kept.
marks_kept:
        cmp     word [after_bx], 0B0Bh
        jne     marks_done
marks_kept_but_bx:
        cmp     word [after_cx], 0C0Ch
        jne     marks_done
        cmp     word [after_dx], 0D0Dh
        jne     marks_done
        cmp     word [after_si], 5151h
        jne     marks_done
        cmp     word [after_di], 0D1D1h
        jne     marks_done
        cmp     word [after_bp], 0B9B9h
        jne     marks_done
        test    byte [after_flags], 1
        jz      marks_changed
        cmp     al, al
marks_done:
        ret
marks_changed:
        or      al, 1                   ; clears ZF (AL is nonzero after OR 1)
        ret

exe_name:       db      'OGXMODE.EXE', 0
cannot:         db      'HOOKTEST: cannot read OGXMODE.EXE', 13, 10, '$'
results:        db      'HOOK '
result_places:  db      '--------', 13, 10, '$'
result_at:      dw      result_places
failed:         db      0
image_segment:  dw      0
after_bx:       dw      0
after_cx:       dw      0
after_dx:       dw      0
after_si:       dw      0
after_di:       dw      0
after_bp:       dw      0
after_flags:    dw      0
header:         times 32 db 0

        align   16
image:          times 1324 db 0
