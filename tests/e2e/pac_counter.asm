; Probe cartridge: counts its runs in the first byte of the FM-PAC's SRAM
; (slot 2) and prints "PAC nn". The SRAM answers at 4000h, where this
; cartridge runs: its 8 KB show at 8000h as well, and the SRAM work runs
; from there.

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            in a, (0A8h)
            ld (0C010h), a          ; the slots as the BIOS left them
            ld b, a
            and 0Ch                 ; this slot, from page 1 ...
            add a, a
            add a, a
            ld c, a
            ld a, b
            and 0CFh
            or c
            ld (0C012h), a
            out (0A8h), a           ; ... in page 2 as well
            jp Sram + 4000h         ; the same bytes at 8000h

Sram:       in a, (0A8h)
            and 0F3h
            or 08h                  ; slot 2, the FM-PAC, in page 1
            out (0A8h), a
            ld a, 4Dh
            ld (5FFEh), a
            ld a, 69h
            ld (5FFFh), a           ; SRAM shown at 4000h
            ld a, (4000h)           ; the count so far (FFh when new)
            inc a
            ld (4000h), a
            ld (0C011h), a
            xor a
            ld (5FFFh), a           ; hidden again
            ld a, (0C012h)
            out (0A8h), a           ; this cartridge in page 1 again (and still in page 2)
            jp Report

Report:     ld a, (0C010h)
            out (0A8h), a           ; the slots as the BIOS left them
            ld hl, Text
            call Print
            ld a, (0C011h)
            call PrintHex
            call PrintLineEnd
            jr $

Text:       db "PAC ", 0

            include "print.inc"

            ds 6000h - $, 0FFh
