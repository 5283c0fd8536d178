// Boot sector of the drive-test image: loads the program that follows it on the boot disk to
// 1000h:0100h, as DOS would load a .COM, and starts it with every segment register at 1000h.
// The program's bytes lie within the one 64 KB physical block 10000h-1FFFFh.
        .code16
        .section .boot, "ax"
        .globl _boot
_boot:
        cli
        xor     %ax, %ax
        mov     %ax, %ds
        mov     %ax, %ss
        mov     $0x7c00, %sp
        sti
        // DL holds the boot drive. Read sectors 2 onwards of cylinder 0, head 0.
        mov     $0x1000, %ax
        mov     %ax, %es
        mov     $0x0100, %bx
        mov     $0x02, %ah
        mov     program_sectors, %al
        mov     $0x0002, %cx
        xor     %dh, %dh
        int     $0x13
        jc      .Lfailed
        mov     $0x1000, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cli
        mov     %ax, %ss
        mov     $0xfffe, %sp
        sti
        ljmp    $0x1000, $0x0100
.Lfailed:
        mov     $'!', %al
        outb    %al, $0xe9
        hlt
        jmp     .Lfailed

        // Set by the build: how many 512-byte sectors the program takes.
        .org    0x1f0
program_sectors:
        .byte   0
        .org    0x1fe
        .byte   0x55, 0xaa
