; Benchmark cartridge: a SCREEN 12 (YJK) picture of 256 x 212, shown while
; the processor waits for each frame in HALT. MSX2+ only.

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
            ; The picture: 212 lines of 256 bytes from 00000h, four bytes
            ; (Y values with K and J split over their low bits) per 4 pixels.
            xor a
            ld de, 0
            call WriteAddress
            ld d, 212               ; lines
Line:       ld e, 64                ; groups of four pixels
Group:      ld a, e
            add a, d
            and 0F8h
            or 03h                  ; K low bits
            out (VDP_DATA), a
            add a, 8
            and 0F8h
            or 05h                  ; K high bits
            out (VDP_DATA), a
            ld a, d
            add a, a
            and 0F8h
            or 06h                  ; J low bits
            out (VDP_DATA), a
            ld a, e
            sub d
            and 0F8h
            or 01h                  ; J high bits
            out (VDP_DATA), a
            dec e
            jr nz, Group
            dec d
            jr nz, Line
            ld hl, DisplayOn
            call SetRegisters
Frame:      call WaitFrame
            jr Frame

; GRAPHIC 7 with the screen off while the picture is written; 212 lines,
; 64 KB VRAM chips, sprites off, YJK (R#25 bit 3) without attributes.
Registers:  db 0, 0Eh, 1, 02h, 2, 1Fh, 7, 00h, 8, 0Ah, 9, 80h, 14, 0, 15, 0, 25, 08h
            db 0FFh
DisplayOn:  db 1, 62h
            db 0FFh

            include "bench_common.inc"

            ds 8000h - $, 0FFh
