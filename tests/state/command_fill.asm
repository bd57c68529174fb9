; Test cartridge: the command engine fills the whole GRAPHIC 7 screen with
; LMMV, one colour after the other, for ever. One fill takes more than ten
; frames, so a state saved at any frame catches a command in its middle.

        org 0x4000
        db "AB"
        dw start
        dw 0, 0, 0, 0, 0, 0

start:
        di
        ld hl, mode_regs
set_mode:
        ld a, (hl)
        cp 0xFF
        jr z, fill
        out (0x99), a
        inc hl
        ld a, (hl)
        or 0x80
        out (0x99), a
        inc hl
        jr set_mode

fill:
        ld e, 0x25              ; first colour
next_fill:
        ld a, 36                ; R#17: indirect writes from R#36 on
        out (0x99), a
        ld a, 0x80 | 17
        out (0x99), a
        ld hl, lmmv_args
        ld b, 8
args:
        ld a, (hl)
        out (0x9B), a
        inc hl
        djnz args
        ld a, e
        out (0x9B), a           ; R#44 colour
        xor a
        out (0x9B), a           ; R#45 argument
        ld a, 0x80              ; R#46 LMMV, SET
        out (0x9B), a

        ld a, 2                 ; S#2 on port 0x99
        out (0x99), a
        ld a, 0x80 | 15
        out (0x99), a
wait:
        in a, (0x99)
        rrca
        jr c, wait
        ld a, e
        add a, 0x49
        ld e, a
        jr next_fill

; R#0 = 0x0E and R#1 = 0x40: GRAPHIC 7 with the display on; R#8 = 0x0A:
; sprites off, 64 KB VRAM chips; R#9 = 0x80: 212 lines.
mode_regs:
        db 0x0E, 0, 0x40, 1, 0x0A, 8, 0x80, 9, 0x1F, 2, 0x00, 7, 0xFF
; DX, DY, NX = 256, NY = 212
lmmv_args:
        dw 0, 0, 256, 212

        ds 0x6000 - $, 0xFF
