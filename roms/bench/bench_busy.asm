; A busy cartridge for the machine benchmark: every frame it waits for the
; VDP's frame flag, then rewrites the whole GRAPHIC 1 name table, moves 32
; sprites and changes the border colour, so the processor, the VDP ports and
; the renderers all work on every frame. Runs on MSX, MSX2 and MSX2+.

VDP_DATA:   equ 98h
VDP_CTRL:   equ 99h
COUNTER:    equ 0C000h

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld hl, Registers
            ld b, 8
            ld c, 80h
SetReg:     ld a, (hl)
            out (VDP_CTRL), a
            ld a, c
            out (VDP_CTRL), a
            inc hl
            inc c
            djnz SetReg

            ; Patterns at 0000h: 2048 bytes of stripes.
            ld de, 0000h
            call WriteAddress
            ld hl, 0
Patterns:   ld a, l
            rrca
            rrca
            rrca
            xor l
            xor h
            out (VDP_DATA), a
            inc hl
            ld a, h
            cp 08h
            jr nz, Patterns

            ; Colours at 2000h: 32 pairs of foreground and background.
            ld de, 2000h
            call WriteAddress
            ld b, 32
            ld a, 1Fh
Colours:    out (VDP_DATA), a
            add a, 23h
            djnz Colours

            ; Sprite patterns at 3800h: 8 sprites of 16 x 16.
            ld de, 3800h
            call WriteAddress
            ld b, 0
            ld a, 81h
Sprites:    out (VDP_DATA), a
            rlca
            xor b
            djnz Sprites

            ld hl, 0
            ld (COUNTER), hl

Frame:      in a, (VDP_CTRL)        ; S#0; bit 7 is the frame flag
            rlca
            jr nc, Frame

            ; The whole name table at 1800h.
            ld de, 1800h
            call WriteAddress
            ld hl, (COUNTER)
            ld de, 768
Names:      ld a, l
            xor h
            add a, e
            out (VDP_DATA), a
            inc hl
            dec de
            ld a, d
            or e
            jr nz, Names

            ; 32 sprite attributes at 1B00h.
            ld de, 1B00h
            call WriteAddress
            ld a, (COUNTER)
            ld c, a
            ld b, 32
Attributes: ld a, b
            add a, a
            add a, a
            add a, a
            add a, c
            and 7Fh
            add a, 16
            out (VDP_DATA), a       ; y, below the list end mark
            ld a, b
            rlca
            rlca
            rlca
            sub c
            sub c
            out (VDP_DATA), a       ; x
            ld a, b
            and 7
            add a, a
            add a, a
            out (VDP_DATA), a       ; pattern
            ld a, b
            or 1
            and 0Fh
            out (VDP_DATA), a       ; colour
            djnz Attributes

            ; Border colour.
            ld a, c
            rrca
            rrca
            and 0Fh
            or 0F0h
            out (VDP_CTRL), a
            ld a, 87h
            out (VDP_CTRL), a

            ld hl, (COUNTER)
            inc hl
            ld (COUNTER), hl
            jp Frame

; Sets the VRAM write address to DE (below 4000h).
WriteAddress:
            ld a, e
            out (VDP_CTRL), a
            ld a, d
            or 40h
            out (VDP_CTRL), a
            ret

; GRAPHIC 1, screen on, no interrupt, 16 x 16 sprites; names 1800h, colours
; 2000h, patterns 0000h, sprite attributes 1B00h, sprite patterns 3800h.
Registers:  db 00h, 0C2h, 06h, 80h, 00h, 36h, 07h, 0F4h

            ds 8000h - $, 0FFh
