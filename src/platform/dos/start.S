// Start-up of MIVLO.COM (tiny model: DOS loads it at offset 100h, every segment register holds
// the program's one segment). Checks the processor, the memory and sets up what compiled code
// expects, then ends the program with the status dos_main gives.
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        // A 386 or later: on an 8086 the flag bits 12 to 15 cannot be cleared, on a 286 in real
        // mode bits 12 to 14 cannot be set. Only 8086 instructions until this is known.
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0fff, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xf000, %ax
        cmp     $0xf000, %ax
        je      .Lneeds_386
        mov     %cx, %ax
        or      $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0x7000, %ax
        jz      .Lneeds_386
        push    %cx
        popf

        // The stack grows down from where DOS put it: it must clear the data and its own room.
        mov     %sp, %ax
        cmp     $__stack_floor, %ax
        jb      .Lno_memory

        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        movzwl  %sp, %esp

        // Static constructors.
        mov     $__init_array_start, %si
.Lnext_constructor:
        cmp     $__init_array_end, %si
        jae     .Lconstructed
        push    %si
        calll   *(%si)
        pop     %si
        add     $4, %si
        jmp     .Lnext_constructor
.Lconstructed:
        calll   dos_main
        mov     $0x4c, %ah
        int     $0x21

.Lneeds_386:
        mov     $.Lneeds_386_text, %dx
        jmp     .Lfail
.Lno_memory:
        mov     $.Lno_memory_text, %dx
.Lfail:
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4c01, %ax
        int     $0x21

.Lneeds_386_text:
        .ascii  "Mivlo needs a 386 or later processor.\r\n$"
.Lno_memory_text:
        .ascii  "Mivlo needs 64 KB of free memory.\r\n$"

        // INT 23h, Ctrl-C or Ctrl-Break. DOS calls it with the segment registers of the
        // interrupted call: ours. While a replacement renames its files, the key only is
        // remembered and DOS goes on with the call (IRET), so the old file is never left under
        // its temporary name. Otherwise the VERIFY flag goes back as it was, the temporary
        // file is closed and removed, and the program ends with status 1.
        .globl  on_control_c
on_control_c:
        cmpb    $0, g_control_c_held
        je      1f
        movb    $1, g_control_c_pending
        iret
1:      mov     g_verify_restore, %al
        test    %al, %al
        jz      2f
        dec     %al
        mov     $0x2e, %ah
        xor     %dl, %dl
        int     $0x21
2:      cmpb    $0, g_cleanup_armed
        je      4f
        mov     g_cleanup_handle, %bx
        test    %bx, %bx
        jz      3f
        mov     $0x3e, %ah
        int     $0x21
3:      mov     $g_cleanup_path, %dx
        mov     $0x41, %ah
        int     $0x21
4:      mov     $0x4c01, %ax
        int     $0x21

        // INT 24h, a critical error (drive not ready, write protected): the call fails, so the
        // program prints its own message instead of asking "Abort, Retry, Fail?".
        .globl  on_critical_error
on_critical_error:
        mov     $3, %al
        iret

        .section .note.GNU-stack, "", @progbits
