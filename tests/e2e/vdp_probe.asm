; Tells the video chip as programs that tell MSX1 from MSX2 do: selects S#1
; through R#15 and reads the status port ("S1 nn": a V9938 reads 00h, a
; V9958 04h, a TMS9918, which has only S#0, its S#0). Then leaves a border
; that shows the rest on the screen: palette entries 4 to 6 are written
; white, R#7 gets border colour 6, and "register 15" gets F4h. A V9938
; shows a white border; a TMS9918 has no palette and eight registers, so
; the write lands in R#7 and the border is colour 4 of the fixed colours.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            call WaitFrame
            ld de, 8F01h            ; R#15 = 1
            call WriteRegister
            in a, (99h)
            ld b, a
            ld de, 8F00h            ; R#15 = 0
            call WriteRegister
            ld hl, StatusText
            call Print
            ld a, b
            call PrintHex
            call PrintLineEnd

            ld de, 9004h            ; R#16 = 4: palette entries 4, 5, 6
            call WriteRegister
            ld b, 3
Palette:    ld a, 77h               ; white
            out (9Ah), a
            ld a, 07h
            out (9Ah), a
            djnz Palette
            ld de, 8706h            ; border colour 6
            call WriteRegister
            ld de, 8FF4h            ; "register 15"
            call WriteRegister
            jr $

; VDP register D AND 3Fh = E.
WriteRegister:
            ld a, e
            out (99h), a
            ld a, d
            out (99h), a
            ret

            include "print.inc"

StatusText: db "S1 ", 0

            ds 8000h - $, 0FFh
