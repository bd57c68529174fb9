; Probe cartridge: looks for an SCC in slots 1 and 2 the way SCC players do
; (0x9800 must not take a byte while the SCC is off, and must keep it once
; 0x3F at 0x9000 switched it on), prints "SCC SLOT 0n" or "SCC NONE", and
; plays a square wave of about 440 Hz on its first channel.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            in a, (0A8h)
            and 0CFh                ; page 2's slot cleared
            ld b, a
            ld c, 1
Next:       ld a, c
            rlca
            rlca
            rlca
            rlca
            or b
            out (0A8h), a           ; slot c in page 2
            xor a
            ld (9000h), a           ; SCC off: 9800h is ROM or nothing
            ld a, 55h
            ld (9800h), a
            ld a, (9800h)
            cp 55h
            jr z, NotThis           ; RAM
            ld a, 3Fh
            ld (9000h), a           ; SCC on
            ld a, 55h
            ld (9800h), a
            ld a, 0AAh
            ld (9801h), a
            ld a, (9800h)
            cp 55h
            jr nz, NotThis
            ld a, (9801h)
            cp 0AAh
            jr z, Found
NotThis:    inc c
            ld a, c
            cp 3
            jr nz, Next
            ld a, b
            out (0A8h), a
            ld hl, NoneText
            call Print
            jr $

Found:      ld hl, 9800h            ; channel 1: 16 x 7Fh, 16 x 80h
            ld b, 16
FillHi:     ld (hl), 7Fh
            inc hl
            djnz FillHi
            ld b, 16
FillLo:     ld (hl), 80h
            inc hl
            djnz FillLo
            ld hl, 253              ; 3579545 / (32 x 254) = 440.4 Hz
            ld (9880h), hl
            ld a, 15
            ld (988Ah), a
            ld a, 1
            ld (988Fh), a
            ld hl, SlotText
            call Print
            ld a, c
            call PrintHex
            call PrintLineEnd
            jr $

SlotText:   db "SCC SLOT ", 0
NoneText:   db "SCC NONE", 10, 0

            include "print.inc"

            ds 6000h - $, 0FFh
