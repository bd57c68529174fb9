; Benchmark cartridge: all nine MSX-MUSIC channels holding notes. Each
; channel is keyed again every nine frames, one channel a frame, so that
; every envelope keeps moving. Run with -msxmusic.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld hl, 0
            ld (FRAMES), hl
            ld hl, Opll
            call OpllList
            call OpllNineChannels
Frame:      call WaitFrame
            ld b, 9
            call OpllPlay
            jr Frame

Opll:       db 0Eh, 00h             ; melodic mode
            db 0FFh

            include "bench_common.inc"

            ds 8000h - $, 0FFh
