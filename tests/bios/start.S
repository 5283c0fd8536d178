// Start-up of the drive-test program on a bare PC: no DOS, only the BIOS. Zeroes the data, sets
// up what compiled code expects, runs the tests, then powers the emulator off.
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        movzwl  %sp, %esp
        calll   bios_main
        // Bochs ends on "Shutdown" written to port 8900h, QEMU on a write to its debug-exit port.
        mov     $0x8900, %dx
        mov     $.Lshutdown, %si
1:      lodsb
        test    %al, %al
        jz      2f
        outb    %al, %dx
        jmp     1b
2:      xor     %al, %al
        outb    %al, $0xf4
3:      cli
        hlt
        jmp     3b
.Lshutdown:
        .asciz  "Shutdown"

        .section .note.GNU-stack, "", @progbits
