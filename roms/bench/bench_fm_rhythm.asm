; Benchmark cartridge: six MSX-MUSIC channels holding notes and the five
; rhythm instruments struck every eight frames. Run with -msxmusic.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld hl, 0
            ld (FRAMES), hl
            call OpllNineChannels
            ld hl, Rhythm
            call OpllList
Frame:      call WaitFrame
            ld b, 6
            call OpllPlay
            ld a, (FRAMES)
            and 7
            jr nz, Frame
            ld e, 0Eh
            ld a, 20h               ; rhythm mode, every instrument off
            call OpllWrite
            ld a, 3Fh               ; all five struck
            call OpllWrite
            jr Frame

; Rhythm pitches and volumes on channels 6-8, then rhythm mode on.
Rhythm:     db 16h, 20h, 17h, 50h, 18h, 0C0h
            db 26h, 05h, 27h, 05h, 28h, 01h
            db 36h, 00h, 37h, 00h, 38h, 00h
            db 0Eh, 3Fh
            db 0FFh

            include "bench_common.inc"

            ds 8000h - $, 0FFh
