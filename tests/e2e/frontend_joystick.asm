; Button script target: once per frame reads the joystick port A through
; PSG register 14 and keyboard row 0 through the PPI, and prints each new
; pair on the printer port as "Jxx Kyy" and a line end.

LAST:       equ 0C000h

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld a, 15                ; R15 = 0: joystick port A, no outputs
            out (0A0h), a
            xor a
            out (0A1h), a
            ld hl, Ready
            call Print
            ld a, 0FFh
            ld (LAST), a            ; no joystick reads FFh: the first pair prints
            ld (LAST + 1), a

Frame:      in a, (99h)             ; S#0 frame flag
            rlca
            jr nc, Frame
            ld a, 14
            out (0A0h), a
            in a, (0A2h)
            ld d, a
            in a, (0AAh)
            and 0F0h                ; row 0
            out (0AAh), a
            in a, (0A9h)
            ld e, a
            ld a, (LAST)
            cp d
            jr nz, Changed
            ld a, (LAST + 1)
            cp e
            jr z, Frame
Changed:    ld a, d
            ld (LAST), a
            ld a, e
            ld (LAST + 1), a
            ld a, 'J'
            out (91h), a
            ld a, d
            call PrintHex
            ld a, ' '
            out (91h), a
            ld a, 'K'
            out (91h), a
            ld a, e
            call PrintHex
            ld a, 10
            out (91h), a
            jr Frame

            include "print.inc"

Ready:      db "READY", 10, 0

            ds 8000h - $, 0FFh
