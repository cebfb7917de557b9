; BATSHELL.COM: stands in for C:\COMMAND.COM in a DOSBox scenario, so that a DOS shell opened from a
; program runs C:\SHELL.BAT instead of waiting for typed commands: it runs Z:\COMMAND.COM /C
; C:\SHELL.BAT and ends with that run's exit code.
        cpu     8086
        bits    16
        org     100h

start:
        mov     sp, stack_top
        mov     ah, 4Ah                 ; keep only this program's block
        mov     bx, (program_end - start + 100h + 15) / 16
        int     21h
        jc      .fail
        mov     [block + 4], cs
        mov     [block + 8], cs
        mov     [block + 12], cs
        mov     ax, 4B00h
        mov     dx, interpreter
        mov     bx, block
        int     21h
        jc      .fail
        mov     ah, 4Dh
        int     21h
        mov     ah, 4Ch
        int     21h
.fail:
        mov     ax, 4CFFh
        int     21h

interpreter     db      'Z:\COMMAND.COM', 0
tail            db      16, ' /C C:\SHELL.BAT', 13
block           dw      0, tail, 0, 5Ch, 0, 6Ch, 0
                times 256 db 0
stack_top:
program_end:
