/* MIVLO.COM: one segment, the image from offset 100h, the data without bytes in the file, and a
   stack below the top of the segment. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 8192;

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.startup)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(.init_array .init_array.*))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    __bss_end = .;
  }
  __stack_floor = __bss_end + STACK_SIZE;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) }
}

ASSERT(__image_end <= 0xFF00, "MIVLO.COM is larger than a 64 KB segment allows")
ASSERT(__stack_floor <= 0xFFF0, "data and stack do not fit the 64 KB segment")
