; The boot program of a loader disk, as the common MSX-DOS boot sector works:
; called with carry set once the kernel is up, it opens LOADER.BIN through
; the kernel's entry at 0F37Dh (function 0Fh), sets the transfer address
; (1Ah), reads the whole file as one-byte records (27h) to 8000h and runs it
; with the number of bytes read in HL. The test places this program at
; offset 1Eh of a boot sector made by mformat.

KERNEL  equ 0F37Dh

        org 0C01Eh

        ret nc
        ld de, fcb
        ld c, 0Fh
        call KERNEL
        or a
        jr nz, failed
        ld de, 8000h
        ld c, 1Ah
        call KERNEL
        ld hl, 1
        ld (fcb + 0Eh), hl
        ld hl, 4000h
        ld de, fcb
        ld c, 27h
        call KERNEL
        jp 8000h

failed: ld a, 'F'
        out (91h), a
        ret

fcb:    db 0, "LOADER  BIN"
        ds 25, 0
