; Finds MSX-AUDIO as programs do, by its status port (an idle chip, or-ed
; with 06h, reads 06h), then measures its two interval timers over 60 frames:
; timer 1 by polling its flag, timer 2 through the interrupts it raises
; (interrupt mode 2, so the vector is ours). Prints "AUDIO YES" or
; "AUDIO NO", then "T1 nn" and "T2 nn", the counts in hexadecimal.

COUNT:      equ 0C200h              ; overflows seen
FRAMES:     equ 0C201h              ; frames left (interrupt handler)
VECTORS:    equ 0C000h              ; 257 bytes of 0C2h: the vector is 0C2C2h
HANDLER:    equ 0C2C2h

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            in a, (0C0h)
            or 06h
            cp 06h
            jr z, Found
            ld hl, NoText
            call Print
            jr $

Found:      ld hl, YesText
            call Print

            ; Timer 1 from 0: an overflow every 256 x 80 us.
            ld de, 0200h            ; register 2 = 0
            call Write
            ld de, 0480h            ; flags reset
            call Write
            call WaitFrame
            ld de, 0401h            ; start timer 1
            call Write
            xor a
            ld (COUNT), a
            ld b, 60
Poll:       in a, (99h)
            rlca
            jr nc, NoFrame
            dec b
            jr z, PollDone
NoFrame:    in a, (0C0h)
            and 40h
            jr z, Poll
            ld hl, COUNT
            inc (hl)
            ld de, 0480h
            call Write
            jr Poll
PollDone:   ld hl, T1Text
            call Print
            ld a, (COUNT)
            call PrintHex
            call PrintLineEnd

            ; Timer 2 from 0 (an overflow every 256 x 320 us) through interrupts.
            ld hl, VECTORS
            ld de, VECTORS + 1
            ld bc, 256
            ld (hl), 0C2h
            ldir
            ld a, 0C3h              ; JP Interrupt
            ld (HANDLER), a
            ld hl, Interrupt
            ld (HANDLER + 1), hl
            ld a, VECTORS / 256
            ld i, a
            im 2
            ld de, 0300h            ; register 3 = 0
            call Write
            ld de, 0480h
            call Write
            xor a
            ld (COUNT), a
            call WaitFrame
            ld a, 60
            ld (FRAMES), a
            ld de, 0442h            ; timer 1 stopped and masked, timer 2 started
            call Write
            ei
Wait:       ld a, (FRAMES)
            or a
            jr nz, Wait
            di
            ld hl, T2Text
            call Print
            ld a, (COUNT)
            call PrintHex
            call PrintLineEnd
            jr $

; Both the VDP and MSX-AUDIO hold the same interrupt line: each is answered.
Interrupt:  push af
            push hl
            in a, (99h)             ; S#0: the VDP lets go
            rlca
            jr nc, NotFrame
            ld hl, FRAMES
            dec (hl)
NotFrame:   in a, (0C0h)
            rlca
            jr nc, NotAudio
            ld hl, COUNT
            inc (hl)
            ld a, 4                 ; flags reset: MSX-AUDIO lets go
            out (0C0h), a
            ld a, 80h
            out (0C1h), a
NotAudio:   pop hl
            pop af
            ei
            reti

; MSX-AUDIO register D = E.
Write:      ld a, d
            out (0C0h), a
            ld a, e
            out (0C1h), a
            ret

            include "print.inc"

YesText:    db "AUDIO YES", 10, 0
NoText:     db "AUDIO NO", 10, 0
T1Text:     db "T1 ", 0
T2Text:     db "T2 ", 0

            ds 8000h - $, 0FFh
