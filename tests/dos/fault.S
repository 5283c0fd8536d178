// FAULT.COM: runs a program with one DOS call gone wrong, the way a failing disk, a file layer
// that reports what it did not do, or a user pressing Ctrl-C makes it go wrong. It hooks
// INT 21h, starts the program (INT 21h 4B00h) and ends with the program's status.
//
// Usage: FAULT FN N MODE PROGRAM.COM [ARGUMENTS]
//   FN    the INT 21h function (AH), two hex digits
//   N     which call of it, from 1, in decimal
//   MODE  F  the call fails: carry set, AX = 5 (access denied), nothing done
//         C  Ctrl-C: INT 23h is called as DOS calls it when it sees the key, then the call
//            goes on
//         L  a write (40h) reported as done, all CX bytes, with nothing written
//         Z  a write (40h) made with as many zero bytes in place of the caller's
//         V  DOS's VERIFY flag noted at the call, which goes on; the program starts with the
//            flag off, and "verify on, then off" tells the flag at the call and after the
//            program (W: the same, starting with the flag on)
//         E  a critical error, as DOS raises it: INT 24h on the caller's stack below its
//            registers, for a write fault on drive A:'s data area with Fail, Retry and Ignore
//            allowed; then the call fails (Fail), goes on (Retry), is reported as done with
//            nothing written (Ignore) or ends the program with status 0 (Abort). A handler
//            that returns to the program itself never comes back here.
//         T  the call goes on; meanwhile INT 1Ah is watched, and "BIOS clock read" printed
//            after the program when anyone read the BIOS's time of day (function 00h), which
//            clears the flag by which DOS learns that midnight has passed (in DOSBox, whose
//            own DOS never calls it, that can only be the program)
// Prints "fault not reached" when call N never came, so that no test passes on a fault that
// did not happen.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld
        mov     $stack_top, %sp
        mov     $0x81, %si
        call    skip_blanks
        call    hex_digit
        mov     %al, %ah
        shl     $4, %ah
        call    hex_digit
        or      %ah, %al
        mov     %al, function
        call    skip_blanks
        call    decimal
        mov     %ax, countdown
        call    skip_blanks
        lodsb
        mov     %al, mode
        call    skip_blanks
        mov     $program, %di
1:      lodsb
        cmp     $' ', %al
        je      2f
        cmp     $0x0d, %al
        je      2f
        stosb
        jmp     1b
2:      movb    $0, (%di)
        // The program's command tail: what follows its name, the blank before it included.
        dec     %si
        mov     $tail + 1, %di
        xor     %cx, %cx
3:      lodsb
        stosb
        cmp     $0x0d, %al
        je      4f
        inc     %cx
        jmp     3b
4:      mov     %cl, tail

        // Keep only this program's memory, so that the one it starts gets the rest.
        mov     $stack_top + 15, %bx
        shr     $4, %bx
        mov     $0x4a, %ah
        int     $0x21

        mov     $0x3521, %ax
        int     $0x21
        mov     %bx, old21
        mov     %es, old21 + 2
        push    %cs
        pop     %es
        mov     $0x2521, %ax
        mov     $hook, %dx
        int     $0x21
        mov     $0x351a, %ax
        int     $0x21
        mov     %bx, old1a
        mov     %es, old1a + 2
        push    %cs
        pop     %es
        mov     $0x251a, %ax
        mov     $clock_hook, %dx
        int     $0x21

        mov     mode, %al
        sub     $'V', %al
        cmp     $1, %al
        ja      9f
        mov     $0x2e, %ah
        xor     %dl, %dl
        int     $0x21
9:      mov     %cs, params + 4
        mov     %cs, params + 8
        mov     %cs, params + 12
        mov     %sp, saved_sp
        mov     $0x4b00, %ax
        mov     $program, %dx
        mov     $params, %bx
        int     $0x21
        // DOS 2 keeps no register but CS:IP across the call. (No instruction here changes
        // the carry flag, which tells whether the program started.)
        mov     %cs, %bx
        mov     %bx, %ss
        mov     %cs:saved_sp, %sp
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        mov     $not_started, %dx
        jc      8f

        cmpw    $0, countdown
        je      6f
        mov     $not_reached, %dx
        mov     $0x09, %ah
        int     $0x21
6:      mov     mode, %al
        sub     $'V', %al
        cmp     $1, %al
        ja      10f
        mov     $verify_text, %dx
        call    print
        mov     verify_during, %al
        call    print_on_off
        mov     $then_text, %dx
        call    print
        mov     $0x54, %ah
        int     $0x21
        call    print_on_off
        mov     $0x2e00, %ax
        xor     %dl, %dl
        int     $0x21
10:     cmpb    $0, clock_read
        je      11f
        mov     $clock_text, %dx
        call    print
11:     mov     $0x4d, %ah
        int     $0x21
        mov     %al, %bl
        jmp     5f
8:      mov     $0x09, %ah
        int     $0x21
        mov     $2, %bl
5:      push    %bx
        push    %ds
        lds     %cs:old21, %dx
        mov     $0x2521, %ax
        int     $0x21
        lds     %cs:old1a, %dx
        mov     $0x251a, %ax
        int     $0x21
        pop     %ds
        pop     %ax
        mov     $0x4c, %ah
        int     $0x21

print:
        mov     $0x09, %ah
        int     $0x21
        ret

print_on_off:
        mov     $on_text, %dx
        test    %al, %al
        jnz     print
        mov     $off_text, %dx
        jmp     print

skip_blanks:
        cmpb    $' ', (%si)
        jne     1f
        inc     %si
        jmp     skip_blanks
1:      ret

hex_digit:
        lodsb
        cmp     $'9', %al
        jbe     1f
        and     $0xdf, %al
        sub     $7, %al
1:      sub     $'0', %al
        ret

decimal:
        xor     %ax, %ax
1:      mov     (%si), %bl
        sub     $'0', %bl
        cmp     $9, %bl
        ja      2f
        inc     %si
        imul    $10, %ax, %ax
        xor     %bh, %bh
        add     %bx, %ax
        jmp     1b
2:      ret

        // The INT 21h hook: everything but call N of the function goes to DOS unchanged.
hook:
        cmp     %cs:function, %ah
        jne     chain
        cmpw    $0, %cs:countdown
        je      chain
        decw    %cs:countdown
        jnz     chain
        cmpb    $'F', %cs:mode
        je      fail
        cmpb    $'C', %cs:mode
        je      control_c
        cmpb    $'L', %cs:mode
        je      lie
        cmpb    $'Z', %cs:mode
        je      zeros
        cmpb    $'E', %cs:mode
        je      critical
        cmpb    $'T', %cs:mode
        je      chain
        // V or W
        push    %ax
        mov     $0x54, %ah
        pushf
        lcall   *%cs:old21
        mov     %al, %cs:verify_during
        pop     %ax
chain:
        ljmp    *%cs:old21

fail:
        mov     $5, %ax
set_carry:
        push    %bp
        mov     %sp, %bp
        orb     $1, 6(%bp)
        pop     %bp
        iret

lie:
        mov     %cx, %ax
clear_carry:
        push    %bp
        mov     %sp, %bp
        andb    $0xfe, 6(%bp)
        pop     %bp
        iret

control_c:
        int     $0x23
        jmp     chain

        // INT 1Ah, only watched.
clock_hook:
        cmpb    $'T', %cs:mode
        jne     1f
        test    %ah, %ah
        jnz     1f
        movb    $1, %cs:clock_read
1:      ljmp    *%cs:old1a

critical:
        push    %es
        push    %ds
        push    %bp
        push    %di
        push    %si
        push    %dx
        push    %cx
        push    %bx
        push    %ax
        // A write (bit 0) to the data area (bits 1 and 2), Fail, Retry and Ignore allowed
        // (bits 3 to 5); drive A:; error 0Ah, a write fault; BP:SI a device header (nobody
        // reads it here).
        mov     $0x3f00, %ax
        mov     $0x000a, %di
        push    %cs
        pop     %bp
        xor     %si, %si
        int     $0x24
        mov     %al, %cs:answer
        pop     %ax
        pop     %bx
        pop     %cx
        pop     %dx
        pop     %si
        pop     %di
        pop     %bp
        pop     %ds
        pop     %es
        cmpb    $1, %cs:answer
        je      chain
        jb      lie
        cmpb    $3, %cs:answer
        je      failed_by_handler
        mov     $0x4c00, %ax
        jmp     chain
failed_by_handler:
        // What DOS gives for a call that the handler failed.
        mov     $0x53, %ax
        jmp     set_carry

zeros:
        cmp     $zero_bytes_end - zero_bytes, %cx
        ja      chain
        push    %ds
        push    %dx
        push    %cs
        pop     %ds
        mov     $zero_bytes, %dx
        pushf
        lcall   *%cs:old21
        pop     %dx
        pop     %ds
        jc      set_carry
        jmp     clear_carry

not_reached:
        .ascii  "fault not reached$"
not_started:
        .ascii  "program not started$"
verify_text:
        .ascii  "verify $"
then_text:
        .ascii  ", then $"
on_text:
        .ascii  "on$"
off_text:
        .ascii  "off$"
clock_text:
        .ascii  "BIOS clock read$"

        .section .data
function:
        .byte   0
mode:
        .byte   0
verify_during:
        .byte   0
answer:
        .byte   0
clock_read:
        .byte   0
countdown:
        .word   0
old21:
        .word   0, 0
old1a:
        .word   0, 0
saved_sp:
        .word   0
        // Environment (0: this program's), command tail, the two FCBs of this program's PSP;
        // the segments are filled in.
params:
        .word   0
        .word   tail, 0
        .word   0x5c, 0
        .word   0x6c, 0
zero_bytes:
        .fill   1024, 1, 0
zero_bytes_end:

        .section .bss
program:
        .skip   128
tail:
        .skip   130
        .skip   1024
stack_top:

        .section .note.GNU-stack, "", @progbits
