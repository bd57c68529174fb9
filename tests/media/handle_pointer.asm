; HPOINTER.COM: the file pointer of a handle counts modulo 2^32, as DOS 2
; keeps it: a seek to -1 from the start puts it at 0FFFFFFFFh, where a
; write of one byte does not fit on the disk (0D4h) and the file's first
; byte stays as it was. Each check prints its name and "ok" or "BAD" on the
; printer port; the last line is "done".

BDOS    equ 0005h

        org 0100h

        ld sp, (0006h)
        ; 43h: open KEEP.TXT
        ld de, nKeep
        xor a
        ld c, 43h
        call BDOS
        ld hl, tOpen
        call result
        ld a, b
        ld (handle), a
        ; 4Ah: -1 from the start
        ld a, (handle)
        ld b, a
        xor a
        ld de, 0FFFFh
        ld hl, 0FFFFh
        ld c, 4Ah
        call BDOS
        or a
        jr nz, sk1
        ld a, d
        and e
        and h
        and l
        inc a
sk1:    ld hl, tSeek
        call result
        ; 49h: one byte there does not fit
        ld a, (handle)
        ld b, a
        ld de, byte
        ld hl, 1
        ld c, 49h
        call BDOS
        cp 0D4h
        ld hl, tWrite
        call result
        ; the first byte is still 'K'
        ld a, (handle)
        ld b, a
        xor a
        ld de, 0
        ld hl, 0
        ld c, 4Ah
        call BDOS
        ld a, (handle)
        ld b, a
        ld de, buffer
        ld hl, 1
        ld c, 48h
        call BDOS
        or a
        jr nz, rd1
        ld a, (buffer)
        cp 'K'
rd1:    ld hl, tKept
        call result
        ld a, (handle)
        ld b, a
        ld c, 45h
        call BDOS
        ld hl, tDone
        call printer
        ld c, 0
        jp BDOS

result: push af
        call printer
        pop af
        ld hl, ok
        jr z, printer
        ld hl, bad
printer:
        ld a, (hl)
        cp '$'
        ret z
        out (91h), a
        inc hl
        jr printer

handle: db 0
byte:   db 'X'
nKeep:  db "KEEP.TXT", 0
tOpen:  db "open$"
tSeek:  db "seek to -1$"
tWrite: db "write at the end of the pointer's range$"
tKept:  db "first byte kept$"
tDone:  db "done", 13, 10, "$"
ok:     db " ok", 13, 10, "$"
bad:    db " BAD", 13, 10, "$"
buffer: ds 1
