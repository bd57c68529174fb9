; Benchmark cartridge: everything at once. SCREEN 5 (GRAPHIC 4) with 32
; sprites of 16 x 16 moving every frame, the command engine filling the
; page (HMMV) all the time, all nine MSX-MUSIC channels playing, and tones
; on the PSG's three channels and the SCC's five. Run with -msxmusic on an
; MSX2 or MSX2+.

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
            ld a, 1
            ld de, 3800h            ; sprite patterns at 07800h
            call WriteAddress
            ld bc, 0800h
            call FillPattern
            ld a, 1
            ld de, 3400h            ; sprite colour lines at 07400h
            call WriteAddress
            ld bc, 0200h
            call FillPattern
            ld hl, DisplayOn
            call SetRegisters
            call PsgTones
            call SccTones
            ld hl, Opll
            call OpllList
            call OpllNineChannels

Frame:      call WaitFrame
            ; A new fill once the last one has ended (S#2 bit 0, CE).
            ld a, 2
            out (VDP_CTRL), a
            ld a, 80h + 15
            out (VDP_CTRL), a
            in a, (VDP_CTRL)
            ld b, a
            xor a
            out (VDP_CTRL), a
            ld a, 80h + 15
            out (VDP_CTRL), a
            ld a, b
            rrca
            call nc, StartFill
            ; 32 sprite attributes at 07600h.
            ld a, 1
            ld de, 3600h
            call WriteAddress
            ld a, (FRAMES)
            ld c, a
            ld b, 32
Attributes: ld a, b
            add a, a
            add a, a
            add a, a
            add a, c
            and 0BFh
            out (VDP_DATA), a       ; y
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
            xor a
            out (VDP_DATA), a
            djnz Attributes
            ld b, 9
            call OpllPlay
            jp Frame

; HMMV over the whole page in a colour of the frame count.
StartFill:  ld a, 36
            out (VDP_CTRL), a
            ld a, 80h + 17          ; R#36 on, auto-increment
            out (VDP_CTRL), a
            ld hl, Fill
            ld b, 8
            ld c, VDP_IND
            otir                    ; DX, DY, NX, NY
            ld a, (FRAMES)
            out (VDP_IND), a        ; colour
            xor a
            out (VDP_IND), a        ; ARG
            ld a, 0C0h
            out (VDP_IND), a        ; HMMV
            ret
Fill:       dw 0, 0, 256, 212

; GRAPHIC 4, screen off while the tables are written, 16 x 16 sprites,
; 212 lines; sprite attributes 07600h (colours 07400h), patterns 07800h.
Registers:  db 0, 06h, 1, 02h, 2, 1Fh, 5, 0EFh, 6, 0Fh, 7, 04h, 8, 08h, 9, 80h
            db 11, 00h, 14, 0, 15, 0
            db 0FFh
DisplayOn:  db 1, 62h
            db 0FFh
Opll:       db 0Eh, 00h
            db 0FFh

            include "bench_common.inc"

            ds 8000h - $, 0FFh
