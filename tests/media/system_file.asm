; MSXDOS.SYS of the system disk (and a .COM program): runs at 0100h, prints
; through 0005h and reports on the printer port, then stays.

        org 0100h

        ld de, shown
        ld c, 09h
        call 0005h
        ld hl, said
report: ld a, (hl)
        or a
        jr z, done
        out (91h), a
        inc hl
        jr report
done:   jr done

shown:  db "SYSTEM RAN$"
said:   db "ran at 0100h", 10, 0
