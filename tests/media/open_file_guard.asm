; OPENGUARD.COM: a file with an open handle is not deleted, renamed or moved
; by name (0CAh, file already in use); once the handle is closed, each
; works. Each check prints its name and "ok" or "BAD" on the printer port;
; the last line is "done".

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
        ; 44h: SUB, a directory to move into
        ld de, nSub
        ld a, 0
        ld b, 10h
        ld c, 44h
        call BDOS
        ; 4Dh, 4Eh, 4Fh on the open file: each refused
        ld de, nKeep
        ld c, 4Dh
        call BDOS
        cp 0CAh
        ld hl, tDelete
        call result
        ld de, nKeep
        ld hl, nOther
        ld c, 4Eh
        call BDOS
        cp 0CAh
        ld hl, tRename
        call result
        ld de, nKeep
        ld hl, nSub
        ld c, 4Fh
        call BDOS
        cp 0CAh
        ld hl, tMove
        call result
        ; the handle still reads the file
        ld a, (handle)
        ld b, a
        ld de, buffer
        ld hl, 4
        ld c, 48h
        call BDOS
        or a
        jr nz, rd1
        ld a, (buffer)
        cp 'K'
rd1:    ld hl, tRead
        call result
        ; 45h: closed, the file is renamed and deleted
        ld a, (handle)
        ld b, a
        ld c, 45h
        call BDOS
        ld de, nKeep
        ld hl, nOther
        ld c, 4Eh
        call BDOS
        or a
        ld hl, tRenameClosed
        call result
        ld de, nOther
        ld c, 4Dh
        call BDOS
        or a
        ld hl, tDeleteClosed
        call result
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
nKeep:  db "KEEP.TXT", 0
nOther: db "OTHER.TXT", 0
nSub:   db "SUB", 0
tOpen:          db "open$"
tDelete:        db "delete open$"
tRename:        db "rename open$"
tMove:          db "move open$"
tRead:          db "read open$"
tRenameClosed:  db "rename closed$"
tDeleteClosed:  db "delete closed$"
tDone:          db "done", 13, 10, "$"
ok:     db " ok", 13, 10, "$"
bad:    db " BAD", 13, 10, "$"
buffer: ds 4
