; Test cartridge: fills 4 KB of the MSX-AUDIO sample memory with a pattern
; and plays it with repeat for ever (ports 0xC0/0xC1), while the FM part
; stays silent.

        org 0x4000
        db "AB"
        dw start
        dw 0, 0, 0, 0, 0, 0

start:
        di
        ld hl, setup
        call write_list
        ; 4096 bytes: runs of 0x1F and 0xD3 that change length, so that the
        ; decoder's state moves through many values.
        ld bc, 4096
        ld d, 0
fill:
        ld a, 0x0F
        out (0xC0), a
        ld a, d
        and 0x30
        ld a, 0x1F
        jr z, put
        ld a, 0xD3
put:
        out (0xC1), a
        inc d
        dec bc
        ld a, b
        or c
        jr nz, fill

        ld hl, play
        call write_list
idle:
        jr idle

write_list:
        ld a, (hl)
        cp 0xFF
        ret z
        out (0xC0), a
        inc hl
        ld a, (hl)
        out (0xC1), a
        inc hl
        jr write_list

; Memory write mode from address 0, stop at 4 KB (units of 4 bytes).
setup:
        db 0x07, 0x01, 0x08, 0x00, 0x07, 0x60
        db 0x09, 0x00, 0x0A, 0x00, 0x0B, 0xFF, 0x0C, 0x03, 0xFF
; Back to address 0, a rate, full volume, then start with repeat.
play:
        db 0x07, 0x01, 0x09, 0x00, 0x0A, 0x00, 0x0B, 0xFF, 0x0C, 0x03
        db 0x10, 0x00, 0x11, 0x30, 0x12, 0xFF, 0x07, 0xB0, 0xFF

        ds 0x6000 - $, 0xFF
