; The boot program of a system disk, as the common MSX-DOS boot sector
; works: called with carry set once the kernel is up, it opens MSXDOS.SYS
; through 0F37Dh, reads it to 0100h and runs it there. Without the file it
; brings the ROMs back through the routine at DE and leaves through the disk
; ROM's 4022h, as for a disk without a system.

KERNEL  equ 0F37Dh

        org 0C01Eh

        ret nc
        ld (roms + 1), de
        ld de, fcb
        ld c, 0Fh
        call KERNEL
        inc a
        jr z, nosys
        ld de, 0100h
        ld c, 1Ah
        call KERNEL
        ld hl, 1
        ld (fcb + 0Eh), hl
        ld hl, 3F00h
        ld de, fcb
        ld c, 27h
        call KERNEL
        jp 0100h

nosys:  ld a, 'N'
        out (91h), a
roms:   call 0
        jp 4022h

fcb:    db 0, "MSXDOS  SYS"
        ds 25, 0
