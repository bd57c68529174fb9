; LOADER.BIN of the loader disk: proves it came in whole (HL = its length,
; its last byte in place), prints through function 09h at 0005h, and reports
; on the printer port.

        org 8000h

        ld de, loaderEnd - 8000h
        or a
        sbc hl, de
        ld hl, sizeBad
        jr nz, report
        ld a, (last)
        cp 5Ah
        jr nz, report
        ld de, shown
        ld c, 09h
        call 0005h
        ld hl, sizeGood
report: ld a, (hl)
        or a
        jr z, done
        out (91h), a
        inc hl
        jr report
done:   jr done

shown:  db "LOADER RAN$"
sizeGood:
        db "LOADER: whole", 10, 0
sizeBad:
        db "LOADER: short", 10, 0
        ds 1500, 0E5h           ; longer than a cluster
last:   db 5Ah
loaderEnd:
