; Shows the clock as a program that shows the seconds does: reads the time
; from the clock chip's block 0 and prints it as "HH:MM:SS", six times,
; 60 frames apart.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld a, 13                ; mode: block 0, clock running
            out (0B4h), a
            ld a, 08h
            out (0B5h), a
            ld c, 6
Show:       ld b, 5                 ; hours tens, then down to seconds ones
Digit:      ld a, b
            out (0B4h), a
            in a, (0B5h)
            and 0Fh
            add a, '0'
            out (91h), a
            ld a, b
            cp 4
            jr z, Colon
            cp 2
            jr nz, NextDigit
Colon:      ld a, ':'
            out (91h), a
NextDigit:  ld a, b
            xor 1                   ; 5, 4, 3, 2, 1, 0
            ld b, a
            and 1
            jr z, Digit
            dec b
            dec b
            jp p, Digit
            call PrintLineEnd
            ld b, 60
Wait:       call WaitFrame
            djnz Wait
            dec c
            jr nz, Show
            jr $

            include "print.inc"

            ds 8000h - $, 0FFh
