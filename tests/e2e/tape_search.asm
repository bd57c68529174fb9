; Looks for a cassette header through the BIOS (TAPION) and prints the
; outcome on the printer port: "SEARCH", then "HEADER FOUND" or "NO HEADER".

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld hl, Searching
            call Print
            call 00E1h              ; TAPION: carry set when no header
            ld hl, Found
            jr nc, Report
            ld hl, Failed
Report:     call Print
Idle:       jr Idle

            include "print.inc"

Searching:  db "SEARCH", 10, 0
Found:      db "HEADER FOUND", 10, 0
Failed:     db "NO HEADER", 10, 0

            ds 8000h - $, 0FFh
