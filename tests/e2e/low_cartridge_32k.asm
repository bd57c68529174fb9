; A 32 KB cartridge laid out for 0000h-7FFFh: page 0 code, the header at 4000h.
PAGE2:      equ 0
            org 0000h
            db "LOW LAYOUT", 0
            ds 4000h - $, 0
            include "low_cartridge.inc"
            ds 8000h - $, 0FFh
