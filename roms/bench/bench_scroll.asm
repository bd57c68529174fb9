; Benchmark cartridge: a SCREEN 4 (GRAPHIC 3) scroller with sprites. Every
; frame it rewrites the name table one character further on, moves the
; vertical scroll register and 32 sprites of 16 x 16 (up to eight on a
; line) with their colour lines. MSX2 and MSX2+.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld hl, 0
            ld (FRAMES), hl
            ld hl, Registers
            call SetRegisters
            xor a
            ld de, 0000h            ; patterns of the three banks
            call WriteAddress
            ld bc, 1800h
            call FillPattern
            xor a
            ld de, 2000h            ; colours of the three banks
            call WriteAddress
            ld bc, 1800h
            call FillPattern
            xor a
            ld de, 3800h            ; sprite patterns
            call WriteAddress
            ld bc, 0800h
            call FillPattern
            xor a
            ld de, 1C00h            ; sprite colour lines
            call WriteAddress
            ld bc, 0200h
SpriteColours:
            ld a, c
            and 0Fh
            or 01h
            out (VDP_DATA), a
            dec bc
            ld a, b
            or c
            jr nz, SpriteColours
            ld hl, DisplayOn
            call SetRegisters

Frame:      call WaitFrame
            ; Names at 1800h: row r, column x holds (x + frame) xor r.
            xor a
            ld de, 1800h
            call WriteAddress
            ld a, (FRAMES)
            ld e, a
            ld d, 24                ; rows
Row:        ld b, 32
            ld c, e
Column:     ld a, c
            xor d
            out (VDP_DATA), a
            inc c
            djnz Column
            dec d
            jr nz, Row
            ; Vertical scroll.
            ld a, (FRAMES)
            srl a
            out (VDP_CTRL), a
            ld a, 80h + 23
            out (VDP_CTRL), a
            ; 32 sprite attributes at 1E00h: four rows of eight.
            xor a
            ld de, 1E00h
            call WriteAddress
            ld a, (FRAMES)
            ld c, a
            ld b, 32
Attributes: ld a, b
            and 18h
            add a, a
            add a, a
            add a, c
            and 7Fh
            add a, 10h
            out (VDP_DATA), a       ; y: eight sprites a row
            ld a, b
            rlca
            rlca
            rlca
            rlca
            rlca
            sub c
            out (VDP_DATA), a       ; x
            ld a, b
            and 7
            add a, a
            add a, a
            out (VDP_DATA), a       ; pattern
            xor a
            out (VDP_DATA), a
            djnz Attributes
            jr Frame

; GRAPHIC 3, screen off while the tables are written, 16 x 16 sprites;
; names 1800h, colours 2000h, patterns 0000h, sprite attributes 1E00h
; (colours 1C00h), sprite patterns 3800h.
Registers:  db 0, 04h, 1, 02h, 2, 06h, 3, 0FFh, 4, 03h, 5, 3Fh, 6, 07h, 7, 0F4h
            db 8, 08h, 9, 00h, 10, 00h, 11, 00h, 14, 0, 15, 0
            db 0FFh
DisplayOn:  db 1, 62h
            db 0FFh

            include "bench_common.inc"

            ds 8000h - $, 0FFh
