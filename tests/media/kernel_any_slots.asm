; A boot program that uses the kernel through 0F37Dh in both calls of the
; boot: in the first the BIOS is in page 0, in the second RAM. It opens
; HELLO.TXT (0Fh), reads it as one-byte records to 9000h (1Ah, 27h) and
; prints to the printer port each time: the open's A, the read's A (1: the
; file ended before the records asked for), the first byte, and the high
; byte of the records read.

KERNEL  equ 0F37Dh

        org 0C01Eh
        ld de, fcb
        ld c, 0Fh
        call KERNEL
        add a, '0'
        out (91h), a
        ld de, 9000h
        ld c, 1Ah
        call KERNEL
        ld hl, 1
        ld (fcb + 0Eh), hl
        ld hl, 4000h
        ld de, fcb
        ld c, 27h
        call KERNEL
        add a, '0'
        out (91h), a
        ld a, (9000h)
        out (91h), a
        ld a, h
        add a, '0'
        out (91h), a
        ret
fcb:    db 0, "HELLO   TXT"
        ds 25, 0
