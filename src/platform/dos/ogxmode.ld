/* OGXMODE.EXE: an MZ executable, small model, laid out here header and all.
 *
 * The file (load addresses):
 *   0                 MZ header, 2 paragraphs, no relocations (start-up computes its segments from
 *                     the PSP; DOS relocates the initial CS and SS itself)
 *   32                the resident part: timing register list, configuration block, mode map, saved
 *                     handler, current entry, the video hook, the signature record (1,324 bytes)
 *   32 + 83 * 16      the code segment (offset 0 here)
 *   then              the data segment's loaded part: 16 unused bytes (no object at offset 0 compares
 *                     equal to a null pointer), read-only data, data, static constructor table
 *
 * The data segment (DS = ES = SS) continues in memory with the program's working copy of the
 * resident part (`resident`, filled from the file's image at start-up), the bss and the stack.
 * The resident part stays at the start of the image because that is what a resident copy keeps
 * (PSP and resident part: 99 paragraphs); the program's own data cannot start there, since its bss
 * would cover the code. So the program works on the copy in its data segment, and publishes it back
 * to the image before the hook runs from there.
 *
 * Code and data both start at offset 0 of their segments, so their addresses overlap: the link uses
 * --no-check-sections, and the assertions below and scripts/check_exe.py check the layout instead.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

HEADER_BYTES = 32;
RESIDENT_BYTES = 1324;
STACK_BYTES = 0x2000;

SECTIONS
{
  __text_paragraph = (RESIDENT_BYTES + 15) / 16;

  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                                   /* "MZ" */
    SHORT(__file_bytes % 512)                       /* bytes in the last page */
    SHORT((__file_bytes + 511) / 512)               /* pages */
    SHORT(0)                                        /* relocations */
    SHORT(HEADER_BYTES / 16)                        /* header paragraphs */
    SHORT(__extra_paragraphs)                       /* minimum allocation */
    SHORT(__extra_paragraphs)                       /* maximum allocation: no more than needed */
    SHORT(__data_paragraph)                         /* SS */
    SHORT(__stack_top)                              /* SP */
    SHORT(0)                                        /* checksum: filled in after the link */
    SHORT(_start)                                   /* IP */
    SHORT(__text_paragraph)                         /* CS */
    SHORT(0x1C)                                     /* relocation table */
    SHORT(0)                                        /* overlay */
    . = HEADER_BYTES;
  }

  .text 0 : AT(HEADER_BYTES + __text_paragraph * 16)
  {
    *(.text.start)
    *(.text .text.*)
  }
  __text_bytes = SIZEOF(.text);
  __data_paragraph = __text_paragraph + (SIZEOF(.text) + 15) / 16;
  __data_segment_offset = __data_paragraph + 0x10;  /* from the PSP */

  .data 0 : AT(HEADER_BYTES + __data_paragraph * 16)
  {
    . = 16;
    *(.rodata .rodata.*)
    EXCLUDE_FILE(*resident_data.cpp.o) *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
    . = ALIGN(16);
  }
  __file_bytes = LOADADDR(.data) + SIZEOF(.data);
  __data_bytes = SIZEOF(.data);

  /* Loaded at the start of the image (its place in the file), linked at the end of the data
     segment's loaded part, where start-up puts the working copy. */
  .resident ALIGN(ADDR(.data) + SIZEOF(.data), 32) : AT(HEADER_BYTES)
  {
    __resident_start = .;
    *resident_data.cpp.o(.data.resident)
    __resident_end = .;
  }

  .bss ALIGN(ADDR(.resident) + SIZEOF(.resident), 16) (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  __bss_bytes = SIZEOF(.bss);
  __stack_top = (__bss_end + STACK_BYTES + 15) & ~15;
  __program_paragraphs = __data_segment_offset + __stack_top / 16;
  __extra_paragraphs = (__data_paragraph * 16 + __stack_top - (__file_bytes - HEADER_BYTES) + 15) / 16;

  /DISCARD/ : { *(.got .got.plt .igot.plt .iplt .rel.* .rela.*) *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.*) }
}

ASSERT(__text_bytes <= 0x10000, "the code does not fit one segment")
ASSERT(__stack_top <= 0xFFF0, "data, bss and stack do not fit one segment")
ASSERT(__resident_end - __resident_start == RESIDENT_BYTES, "the resident part is not 1,324 bytes")
