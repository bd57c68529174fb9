; Probe cartridge: reads a mouse on joystick port A once a frame, four
; nibbles through pin 8's toggles, and prints "X xx Y yy B b" whenever it
; moved or a button is down (b: register 14's bits 4-5, 0 while pressed).

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
Frame:      call WaitFrame
            ld d, 10h
            call Nibble             ; X high
            rlca
            rlca
            rlca
            rlca
            ld h, a
            ld d, 00h
            call Nibble             ; X low
            or h
            ld h, a
            ld d, 10h
            call Nibble             ; Y high
            rlca
            rlca
            rlca
            rlca
            ld l, a
            ld d, 00h
            call Nibble             ; Y low
            or l
            ld l, a
            ld a, e                 ; the buttons of the last read
            cp 3
            jr nz, Show
            ld a, h
            or l
            jr z, Frame
Show:       ld a, 'X'
            call PrintChar
            ld a, ' '
            call PrintChar
            ld a, h
            call PrintHex
            ld a, ' '
            call PrintChar
            ld a, 'Y'
            call PrintChar
            ld a, ' '
            call PrintChar
            ld a, l
            call PrintHex
            ld a, ' '
            call PrintChar
            ld a, 'B'
            call PrintChar
            ld a, ' '
            call PrintChar
            ld a, e
            call PrintNibble
            call PrintLineEnd
            jr Frame

; Register 15 = D (port A, pin 8 as D says), then register 14: the nibble
; in A, the buttons in E.
Nibble:     ld a, 15
            out (0A0h), a
            ld a, d
            out (0A1h), a
            ld a, 14
            out (0A0h), a
            in a, (0A2h)
            ld e, a
            rrc e
            rrc e
            rrc e
            rrc e
            push af
            ld a, e
            and 3
            ld e, a
            pop af
            and 0Fh
            ret

            include "print.inc"

            ds 6000h - $, 0FFh
