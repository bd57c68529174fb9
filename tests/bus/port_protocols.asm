; Port protocols driven by the processor. Runs as a boot ROM in slot 0,
; switches RAM (slot 3-2) into page 3 and leaves its results there.
RESULTS equ 0xC000
KANJI   equ 0xC020

        org 0
        di
        ld a,0x82
        out (0xAB),a            ; PPI: ports A and C out, B in
        ld a,0xC0
        out (0xA8),a            ; page 3: slot 3
        ld a,0xAA
        ld (0xFFFF),a           ; slot 3: 3-2 in every page
        ld sp,0xF000
        ld ix,RESULTS

        ; Register write through the control port: R#7 = 0x4F.
        ld a,0x4F
        out (0x99),a
        ld a,0x87
        out (0x99),a

        ; Three bytes written at 0x0100, read back through the read-ahead.
        xor a
        out (0x99),a
        ld a,0x41
        out (0x99),a
        ld a,0x11
        out (0x98),a
        ld a,0x22
        out (0x98),a
        ld a,0x33
        out (0x98),a
        xor a
        out (0x99),a
        ld a,0x01
        out (0x99),a
        in a,(0x98)
        ld (ix+0),a             ; 0x11
        in a,(0x98)
        ld (ix+1),a             ; 0x22
        in a,(0x98)
        ld (ix+2),a             ; 0x33

        ; A status read between the two bytes drops the first one: R#7 = 0x34.
        ld a,0x12
        out (0x99),a
        in a,(0x99)
        ld a,0x34
        out (0x99),a
        ld a,0x87
        out (0x99),a

        ; Palette entry 5 = red 7, green 7, blue 0.
        ld a,5
        out (0x99),a
        ld a,0x90
        out (0x99),a
        ld a,0x70
        out (0x9A),a
        ld a,0x07
        out (0x9A),a

        ; Indirect registers R#32-R#34 from a table, with OTIR.
        ld a,32
        out (0x99),a
        ld a,0x91
        out (0x99),a
        ld hl,indirect
        ld bc,0x039B
        otir

        ; Keyboard row 4 through the PPI.
        in a,(0xAA)
        and 0xF0
        or 4
        out (0xAA),a
        in a,(0xA9)
        ld (ix+3),a

        ; Mapper: segment 5 in page 2, seen through slot 3-2, then read back.
        ld a,0xF0
        out (0xA8),a            ; pages 2 and 3: slot 3
        ld a,5
        out (0xFE),a
        ld a,0x77
        ld (0x8000),a
        in a,(0xFE)
        ld (ix+4),a             ; 0xF5 with 256 KB
        ld a,1
        out (0xFE),a

        ; Joystick port A through PSG register 14.
        ld a,14
        out (0xA0),a
        in a,(0xA2)
        ld (ix+5),a

        ; Register 15 selects the joystick port and reads back as written:
        ; port B (nothing attached) reads 7Fh, then port A again.
        ld a,15
        out (0xA0),a
        ld a,0x40
        out (0xA1),a
        ld a,14
        out (0xA0),a
        in a,(0xA2)
        ld (ix+7),a             ; 0x7F
        ld a,15
        out (0xA0),a
        in a,(0xA2)
        ld (ix+8),a             ; 0x40
        ld a,0x0F
        out (0xA1),a
        in a,(0xA2)
        ld (ix+9),a             ; 0x0F
        ld a,14
        out (0xA0),a
        in a,(0xA2)
        ld (ix+10),a            ; 0x6E

        ; Clock register 12: the tens of years since 1980.
        ld a,12
        out (0xB4),a
        in a,(0xB5)
        ld (ix+6),a

        ; 33 kanji bytes from 0x1020: one character and the start again.
        ld a,0x01
        out (0xD8),a
        ld a,0x02
        out (0xD9),a
        ld hl,KANJI
        ld bc,0x21D9
        inir

        ld (ix+15),0xD0         ; finished
done:   jr done

indirect:
        db 0x10,0x20,0x30
