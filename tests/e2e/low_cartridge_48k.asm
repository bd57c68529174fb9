; A 48 KB cartridge laid out for 0000h-BFFFh: page 0, the header at 4000h,
; and page 2.
PAGE2:      equ 1
            org 0000h
            db "LOW LAYOUT", 0
            ds 4000h - $, 0
            include "low_cartridge.inc"
            ds 8000h - $, 0FFh
            db "LOW LAYOUT", 0
            ds 0C000h - $, 0
