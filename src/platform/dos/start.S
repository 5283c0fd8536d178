// Start-up of MIVLO.COM (tiny model: DOS loads it at offset 100h, every segment register holds
// the program's one segment). Checks the memory and the processor, sets up what compiled code
// expects, then ends the program with the status dos_main gives.
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        // The whole 64 KB segment must be the program's: DOS may start a .COM with SP at the top
        // of the segment whatever memory it gave it (DOSBox always does), so SP proves nothing.
        // The word at offset 2 of the program segment prefix is the first segment past that
        // memory. With less, the stack moves below its end before anything is pushed (DOS
        // pushes onto it too), and the program ends having touched nothing else.
        mov     2, %ax
        mov     %cs, %bx
        sub     %bx, %ax
        cmp     $0x1000, %ax
        jae     .Lenough_memory
        mov     $4, %cl
        shl     %cl, %ax
        mov     %ax, %sp
        mov     $.Lno_memory_text, %dx
        jmp     .Lfail
.Lenough_memory:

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
        mov     $.Lno_memory_text, %dx
        cmp     $__stack_floor, %ax
        jb      .Lfail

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
        // file is closed and removed, and the program ends with status 1. A file whose close
        // fails is emptied through its handle instead and stays: DOS writes the entry of a file
        // it holds open back at the end, deleted or not.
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
        jnc     3f
        mov     $0x4200, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x21
        mov     $0x40, %ah
        xor     %cx, %cx
        int     $0x21
        jmp     4f
3:      mov     $g_cleanup_path, %dx
        mov     $0x41, %ah
        int     $0x21
4:      mov     $0x4c01, %ax
        int     $0x21

        // INT 24h, a critical error (drive not ready, write protected, a sector unreadable):
        // the call fails, the program prints its own message and ends with status 1, rather
        // than DOS asking "Abort, Retry, Fail?". DOS calls it on the program's stack, below
        // DOS's return address and flags, the program's AX, BX, CX, DX, SI, DI, BP, DS, ES at
        // its INT 21h, and that INT 21h's return address and flags; AH holds what the error
        // allows, DI its number. critical_error_answer says how the call fails (critical_error.h).
        .globl  on_critical_error
on_critical_error:
        push    %ds
        push    %cs
        pop     %ds
        incb    g_critical_errors
        push    %es
        pushal
        push    %cs
        pop     %es
        cld
        movzwl  %sp, %esp
        movzbl  %ah, %eax
        pushl   %eax
        calll   critical_error_answer
        add     $4, %sp
        // Into the saved EAX: AL on the way out.
        mov     %sp, %bp
        mov     %al, 28(%bp)
        popal
        pop     %es
        pop     %ds
        cmp     $3, %al
        jne     1f
        iret
        // Back to the program: its registers, the carry flag set, and in AX the code DOS gives
        // for a failed call (the error's number plus 13h).
1:      mov     %sp, %bp
        mov     %di, %ax
        xor     %ah, %ah
        add     $0x13, %ax
        mov     %ax, 6(%bp)
        orb     $1, 28(%bp)
        add     $6, %sp
        pop     %ax
        pop     %bx
        pop     %cx
        pop     %dx
        pop     %si
        pop     %di
        pop     %bp
        pop     %ds
        pop     %es
        iret

        .section .note.GNU-stack, "", @progbits
