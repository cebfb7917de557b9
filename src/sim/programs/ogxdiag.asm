; OGXDIAG.EXE, the adapter diagnostics program on drive C: of a new simulated machine.
;
;   OGXDIAG MONO | COLOR | EXT
;
; Sets each mode of the test through INT 10h, draws a test screen (the mode's name, then a
; character table in text modes or colour bars in graphics modes), reports the mode on standard
; output ("passed" when the BIOS took the mode), and moves on after a key or about a second.
; Exit code 0 when every mode passed, 1 otherwise (and for a missing or unknown test name).
; Only BIOS and DOS services are used, so the program runs on any PC.
        cpu     8086
        bits    16

; ---- MZ header (2 paragraphs, no relocations; the stack follows the image) -------------------
section header start=0
        db      'MZ'
        dw      (32 + IMAGE_SIZE) % 512
        dw      (32 + IMAGE_SIZE + 511) / 512
        dw      0                       ; relocations
        dw      2                       ; header paragraphs
        dw      STACK_PARAGRAPHS        ; minimum allocation
        dw      STACK_PARAGRAPHS        ; maximum allocation
        dw      (IMAGE_SIZE + 15) / 16  ; SS
        dw      STACK_PARAGRAPHS * 16   ; SP
        dw      0                       ; checksum
        dw      start                   ; IP
        dw      0                       ; CS
        dw      1Ch                     ; relocation table
        dw      0                       ; overlay
        times   32 - ($ - $$) db 0

STACK_PARAGRAPHS equ 40h

GRAPHICS        equ     1               ; step flags
VESA            equ     2

section image follows=header vstart=0

image_start:
start:
        mov     ax, cs
        mov     ds, ax                  ; ES stays on the PSP for the command tail
        call    read_test_name
        jc      usage
        mov     [steps], si
        mov     dx, heading
        call    print
        mov     dx, bx
        call    print
        mov     dx, heading_end
        call    print

        mov     si, [steps]
.step:
        mov     ax, [si]
        cmp     ax, 0FFFFh
        je      .finish
        mov     [current_step], si
        call    set_mode
        call    draw_test_screen
        call    report
        call    wait_key_or_second
        mov     si, [current_step]
        add     si, STEP_SIZE
        jmp     .step
.finish:
        mov     al, [failed]
        mov     ah, 4Ch
        int     21h

usage:
        mov     dx, usage_text
        call    print
        mov     ax, 4C01h
        int     21h

; The test named by the first word of the command tail (ES:80h): SI its steps, BX its name
; ('$'-ended); carry when the word names no test.
read_test_name:
        mov     di, 81h
        mov     cl, [es:80h]
        xor     ch, ch
.skip:
        jcxz    .none
        mov     al, [es:di]
        cmp     al, ' '
        je      .blank
        cmp     al, 9
        jne     .word
.blank:
        inc     di
        dec     cx
        jmp     .skip
.word:
        mov     bx, tests
.try:
        mov     si, [bx]
        test    si, si
        jz      .none
        push    di
        push    cx
        mov     dx, [bx + 2]            ; the name
        mov     bp, dx
.compare:
        mov     al, [ds:bp]
        cmp     al, '$'
        je      .name_end
        jcxz    .differs
        mov     ah, [es:di]
        cmp     ah, 'a'
        jb      .upper
        cmp     ah, 'z'
        ja      .upper
        sub     ah, 20h
.upper:
        cmp     ah, al
        jne     .differs
        inc     bp
        inc     di
        dec     cx
        jmp     .compare
.name_end:                              ; the word must end here too
        jcxz    .found
        mov     ah, [es:di]
        cmp     ah, ' '
        je      .found
        cmp     ah, 9
        je      .found
        cmp     ah, 0Dh
        je      .found
.differs:
        pop     cx
        pop     di
        add     bx, 4
        jmp     .try
.found:
        pop     cx
        pop     di
        mov     bx, dx
        clc
        ret
.none:
        stc
        ret

; Sets the mode of the step at [current_step]; [passed] tells whether the BIOS took it.
set_mode:
        mov     si, [current_step]
        mov     byte [passed], 0
        test    byte [si + 2], VESA
        jz      .standard
        mov     ax, 4F02h
        mov     bx, [si]
        int     10h
        cmp     ax, 004Fh
        jne     .done
        mov     byte [passed], 1
        ret
.standard:
        mov     ax, [si]
        xor     ah, ah
        int     10h
        mov     ah, 0Fh
        int     10h
        and     al, 7Fh
        mov     si, [current_step]
        cmp     al, [si]
        jne     .done
        mov     byte [passed], 1
.done:
        ret

; The mode's name on the top row, then the character table or the colour bars.
draw_test_screen:
        mov     dx, 0000h
        call    cursor
        mov     si, [current_step]
        mov     si, [si + 4]
        mov     bl, 0Fh
.name:
        lodsb
        cmp     al, '$'
        je      .body
        mov     ah, 0Eh
        xor     bh, bh
        int     10h
        jmp     .name
.body:
        mov     si, [current_step]
        test    byte [si + 2], GRAPHICS
        jnz     colour_bars

; Characters 00h-FFh, 16 a row from row 2, every other column, in changing colours.
character_table:
        xor     cx, cx                  ; CL = the character
.next:
        mov     dh, cl
        shr     dh, 1
        shr     dh, 1
        shr     dh, 1
        shr     dh, 1
        add     dh, 2
        mov     dl, cl
        and     dl, 0Fh
        shl     dl, 1
        push    cx
        call    cursor
        pop     cx
        push    cx
        mov     al, cl
        mov     bl, cl
        and     bl, 0Fh
        or      bl, 1                   ; never black on black
        mov     ah, 09h
        xor     bh, bh
        mov     cx, 1
        int     10h
        pop     cx
        inc     cl
        jnz     .next
        ret

; One bar 16 pixels wide and 64 high for each colour the mode has (16 at most), from row 16.
colour_bars:
        mov     al, [si + 3]            ; colours - 1
        cmp     al, 15
        jbe     .count
        mov     al, 15
.count:
        mov     [last_colour], al
        xor     bx, bx                  ; BL = the colour
.bar:
        mov     dx, 16
.line:
        mov     cx, bx
        shl     cx, 1
        shl     cx, 1
        shl     cx, 1
        shl     cx, 1                   ; x = colour x 16
        mov     di, 16
.pixel:
        mov     al, bl
        mov     ah, 0Ch
        push    bx
        xor     bh, bh
        int     10h
        pop     bx
        inc     cx
        dec     di
        jnz     .pixel
        inc     dx
        cmp     dx, 80
        jb      .line
        cmp     bl, [last_colour]
        je      .done
        inc     bl
        jmp     .bar
.done:
        ret

; "Mode 012h  640x480 16 colours       passed" on standard output.
report:
        mov     dx, mode_text
        call    print
        mov     si, [current_step]
        mov     ax, [si]
        mov     cl, 8
        mov     al, ah
        call    hex_digit
        mov     ax, [si]
        mov     cl, 4
        shr     al, cl
        call    hex_digit
        mov     ax, [si]
        call    hex_digit
        mov     dx, after_number
        call    print
        mov     dx, [si + 4]
        call    print
        mov     dx, passed_text
        cmp     byte [passed], 1
        je      .print
        mov     byte [failed], 1
        mov     dx, failed_text
.print:
        jmp     print

; AL's low four bits as a hexadecimal digit on standard output.
hex_digit:
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 7
.put:
        mov     dl, al
        mov     ah, 02h
        int     21h
        ret

; A key (taken) or 18 clock ticks, whichever comes first.
wait_key_or_second:
        xor     ah, ah
        int     1Ah
        mov     [start_tick], dx
.poll:
        mov     ah, 01h
        int     16h
        jz      .no_key
        xor     ah, ah
        int     16h
        ret
.no_key:
        xor     ah, ah
        int     1Ah
        sub     dx, [start_tick]
        cmp     dx, 18
        jb      .poll
        ret

cursor:
        mov     ah, 02h
        xor     bh, bh
        int     10h
        ret

print:
        mov     ah, 09h
        int     21h
        ret

; Steps: mode (word), flags, colours - 1 (graphics), name ('$'-ended).
STEP_SIZE       equ     6
%macro step 4
        dw      %1
        db      %2, %3
        dw      %4
%endmacro

mono_steps:
        step    07h, 0, 0, n_07
        dw      0FFFFh
colour_steps:
        step    00h, 0, 0, n_00
        step    01h, 0, 0, n_01
        step    02h, 0, 0, n_02
        step    03h, 0, 0, n_03
        step    04h, GRAPHICS, 3, n_04
        step    05h, GRAPHICS, 3, n_05
        step    06h, GRAPHICS, 1, n_06
        step    0Dh, GRAPHICS, 15, n_0D
        step    0Eh, GRAPHICS, 15, n_0E
        step    0Fh, GRAPHICS, 1, n_0F
        step    10h, GRAPHICS, 15, n_10
        step    11h, GRAPHICS, 1, n_11
        step    12h, GRAPHICS, 15, n_12
        step    13h, GRAPHICS, 255, n_13
        step    03h, 0, 0, n_03
        dw      0FFFFh
extended_steps:
        step    54h, 0, 0, n_54
        step    55h, 0, 0, n_55
        step    101h, GRAPHICS | VESA, 255, n_101
        step    103h, GRAPHICS | VESA, 255, n_103
        step    105h, GRAPHICS | VESA, 255, n_105
        step    03h, 0, 0, n_03
        dw      0FFFFh

tests:
        dw      mono_steps, t_mono
        dw      colour_steps, t_colour
        dw      extended_steps, t_ext
        dw      0

t_mono          db      'MONO$'
t_colour        db      'COLOR$'
t_ext           db      'EXT$'

n_00            db      '40x25 text             $'
n_01            db      '40x25 colour text      $'
n_02            db      '80x25 text             $'
n_03            db      '80x25 colour text      $'
n_04            db      '320x200 4 colours      $'
n_05            db      '320x200 grey           $'
n_06            db      '640x200 2 colours      $'
n_07            db      '80x25 monochrome text  $'
n_0D            db      '320x200 16 colours     $'
n_0E            db      '640x200 16 colours     $'
n_0F            db      '640x350 monochrome     $'
n_10            db      '640x350 16 colours     $'
n_11            db      '640x480 2 colours      $'
n_12            db      '640x480 16 colours     $'
n_13            db      '320x200 256 colours    $'
n_54            db      '132x43 text            $'
n_55            db      '132x25 text            $'
n_101           db      '640x480 256 colours    $'
n_103           db      '800x600 256 colours    $'
n_105           db      '1024x768 256 colours   $'

heading         db      'Orvanta GX adapter diagnostics - $'
heading_end     db      ' test', 13, 10, '$'
usage_text      db      'Usage: OGXDIAG MONO | COLOR | EXT', 13, 10, '$'
mode_text       db      'Mode $'
after_number    db      'h  $'
passed_text     db      'passed', 13, 10, '$'
failed_text     db      'FAILED', 13, 10, '$'

steps           dw      0
current_step    dw      0
start_tick      dw      0
passed          db      0
failed          db      0
last_colour     db      0

image_end:
IMAGE_SIZE      equ     image_end - image_start
