; Keyboard witness: loops on the BIOS keyboard routine CHGET and prints each
; character it returns on the printer port, so that the headless runner shows
; it on standard output. "READY" and a line end come first; RETURN (0Dh) is
; printed as a line end, other control codes as "<xx>" in hexadecimal.

CHGET:      equ 009Fh

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      ld hl, Ready
            call Print
            ei
Loop:       call CHGET
            cp 0Dh
            jr z, Return
            cp ' '
            jr c, Control
            cp 7Fh
            jr nc, Control
            out (91h), a
            jr Loop
Return:     ld a, 10
            out (91h), a
            jr Loop
Control:    ld b, a
            ld a, '<'
            out (91h), a
            ld a, b
            call PrintHex
            ld a, '>'
            out (91h), a
            jr Loop

            include "print.inc"

Ready:      db "READY", 10, 0

            ds 8000h - $, 0FFh
