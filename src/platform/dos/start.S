# Start-up of OGXMODE.EXE and the interrupt calls of the real-mode backend.
#
# The C++ code is compiled with -m16: 32-bit instructions with operand and address prefixes, near
# calls that push 32-bit return addresses, locals addressed through ESP. So the start-up sets
# DS = ES = SS to the data segment, clears the high word of ESP, and every routine here is called
# with calll and returns with retl, its arguments in 32-bit stack slots.
#
# Memory, from the program prefix on (see ogxmode.ld):
#   PSP                      256 bytes
#   PSP+10h:0                the resident part (1,324 bytes, from the file)
#   PSP+10h+__text_paragraph the code segment
#   PSP+10h+__data_paragraph the data segment: data, the working copy of the resident part, bss, stack

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cli
        movw    %ds, %dx                        # DS = ES = PSP at entry; kept in DX
        movw    $__data_segment_offset, %bx
        addw    %dx, %bx
        movw    %bx, %ss
        movl    $__stack_top, %esp
        movw    %bx, %ds
        movw    %bx, %es
        sti
        cld

        # Keep only the memory the program needs, so that EXEC finds room for child programs.
        pushw   %es
        movw    %dx, %es
        movw    $__program_paragraphs, %bx
        movb    $0x4A, %ah
        int     $0x21
        popw    %es

        # Zero the bss.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    %dx, dos_psp_segment

        # The working copy of the resident part, as the file's image holds it.
        pushw   %ds
        movw    %dx, %ax
        addw    $0x10, %ax
        movw    %ax, %ds
        xorw    %si, %si
        movw    $__resident_start, %di
        movw    $__resident_end, %cx
        subw    %di, %cx
        rep movsb
        popw    %ds

        # Static constructors.
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        pushw   %si
        movl    (%si), %eax
        calll   *%eax
        popw    %si
        addw    $4, %si
        jmp     1b
2:
        calll   dos_main
        movw    $0x4CFF, %ax                     # dos_main does not return
        int     $0x21

# void real_interrupt_NN(RealRegs*): loads AX BX CX DX SI DI BP DS ES from the record, issues the
# interrupt, stores the registers and the flags back. The caller's registers are kept.
# Record layout: ax 0, bx 2, cx 4, dx 6, si 8, di 10, bp 12, ds 14, es 16, flags 18.
.macro INTERRUPT_THUNK name, number
        .section .text.\name, "ax"
        .globl  \name
\name:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %esi
        movw    16(%si), %es
        pushw   14(%si)
        pushw   8(%si)
        movw    0(%si), %ax
        movw    2(%si), %bx
        movw    4(%si), %cx
        movw    6(%si), %dx
        movw    10(%si), %di
        movw    12(%si), %bp
        popw    %si
        popw    %ds
        int     $\number
        pushfw
        pushw   %ds
        pushw   %si
        pushw   %ss                             # DS = SS = the data segment
        popw    %ds
        movl    40 + 6(%esp), %esi              # the record again
        movw    %ax, 0(%si)
        movw    %bx, 2(%si)
        movw    %cx, 4(%si)
        movw    %dx, 6(%si)
        popw    8(%si)
        movw    %di, 10(%si)
        movw    %bp, 12(%si)
        popw    14(%si)
        movw    %es, 16(%si)
        popw    18(%si)
        popw    %es
        popw    %ds
        popal
        retl
.endm

        INTERRUPT_THUNK real_interrupt_10, 0x10
        INTERRUPT_THUNK real_interrupt_16, 0x16
        INTERRUPT_THUNK real_interrupt_21, 0x21

# uint32_t dos_exec(const char* program, void* parameter_block): INT 21h AX=4B00h with DS:DX and
# ES:BX in the data segment. Returns 0, or 10000h plus the DOS error code. Some DOS versions lose
# SS:SP during EXEC, so they are kept in the code segment.
        .section .text.dos_exec, "ax"
        .globl  dos_exec
dos_exec:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %edx
        movl    44(%esp), %ebx
        movw    %ss, %cs:exec_ss
        movl    %esp, %cs:exec_esp
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:exec_ss, %ss
        movl    %cs:exec_esp, %esp
        sti
        cld
        movzwl  %ax, %eax
        jnc     1f
        orl     $0x10000, %eax
        jmp     2f
1:      xorl    %eax, %eax
2:      popw    %es
        popw    %ds
        movl    %eax, 28(%esp)                  # EAX in the pushal frame
        popal
        retl
exec_esp:
        .long   0
exec_ss:
        .word   0

        .section .data.dos_psp_segment, "aw"
        .globl  dos_psp_segment
        .balign 2
dos_psp_segment:
        .word   0

        .section .note.GNU-stack, "", @progbits
