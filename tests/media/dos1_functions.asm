; DOS1FN.COM: the MSX-DOS 1 function calls on a disk in drive A. Each check
; prints its name and "ok" or "BAD" through function 09h and the same line
; on the printer port; the last line is "done". It leaves KEEP.TXT behind
; for the host to read back.

BDOS    equ 0005h

        org 0100h

        ld sp, (0006h)
        ; 0Ch: the MSX-DOS 1 version
        ld c, 0Ch
        call BDOS
        ld de, 0022h
        or a
        sbc hl, de
        ld hl, tVersion
        call result
        ; 19h: drive A is current
        ld c, 19h
        call BDOS
        or a
        ld hl, tDrive
        call result
        ; 18h: drive A is on line
        ld c, 18h
        call BDOS
        ld a, l
        and 1
        xor 1
        ld hl, tLogin
        call result
        ; 1Ah, 16h, 15h x 3: create a file of three records
        ld de, buffer
        ld c, 1Ah
        call BDOS
        ld de, fcb
        ld c, 16h
        call BDOS
        or a
        ld hl, tCreate
        call result
        ld b, 3
write3: push bc
        ld a, b
        call fill
        ld de, fcb
        ld c, 15h
        call BDOS
        pop bc
        or a
        jr nz, write3e
        djnz write3
write3e:
        ld hl, tSeqWrite
        call result
        ld de, fcb
        ld c, 10h
        call BDOS
        or a
        ld hl, tClose
        call result
        ; 0Fh: open again, the size is 384
        call clearfcb
        ld de, fcb
        ld c, 0Fh
        call BDOS
        or a
        jr nz, open1
        ld hl, (fcb + 10h)
        ld de, 384
        sbc hl, de
open1:  ld hl, tOpen
        call result
        ; 14h: the first record holds 3s
        ld de, fcb
        ld c, 14h
        call BDOS
        or a
        jr nz, seq1
        ld a, (buffer + 127)
        cp 3
seq1:   ld hl, tSeqRead
        call result
        ; 21h: record 2 holds 1s
        ld a, 2
        ld (fcb + 21h), a
        ld de, fcb
        ld c, 21h
        call BDOS
        or a
        jr nz, ran1
        ld a, (buffer)
        cp 1
ran1:   ld hl, tRanRead
        call result
        ; 14h past the end: A = 1
        ld hl, 3
        ld (fcb + 0Ch), hl
        xor a
        ld (fcb + 20h), a
        ld de, fcb
        ld c, 14h
        call BDOS
        cp 1
        ld hl, tEnd
        call result
        ; 23h: three records
        ld de, fcb
        ld c, 23h
        call BDOS
        or a
        jr nz, size1
        ld a, (fcb + 21h)
        cp 3
size1:  ld hl, tSize
        call result
        ; 24h: block 0, record 1 gives random record 1
        ld hl, 0
        ld (fcb + 0Ch), hl
        ld a, 1
        ld (fcb + 20h), a
        ld de, fcb
        ld c, 24h
        call BDOS
        ld a, (fcb + 21h)
        cp 1
        ld hl, tSetRan
        call result
        ; 26h: five 10-byte records at record 100 (bytes 1000-1049)
        ld hl, 10
        ld (fcb + 0Eh), hl
        ld hl, 100
        ld (fcb + 21h), hl
        ld hl, 0
        ld (fcb + 23h), hl
        ld a, 7
        call fill
        ld hl, 5
        ld de, fcb
        ld c, 26h
        call BDOS
        or a
        jr nz, bw1
        ld hl, (fcb + 10h)
        ld de, 1050
        sbc hl, de
bw1:    ld hl, tBlockWrite
        call result
        ; 27h: 2000 one-byte records from 0 give 1050 and A = 1
        ld hl, 1
        ld (fcb + 0Eh), hl
        ld hl, 0
        ld (fcb + 21h), hl
        ld (fcb + 23h), hl
        ld de, big
        ld c, 1Ah
        call BDOS
        ld hl, 2000
        ld de, fcb
        ld c, 27h
        call BDOS
        cp 1
        jr nz, br1
        ld de, 1050
        sbc hl, de
        jr nz, br1
        ld a, (big + 1049)
        cp 7
        jr nz, br1
        ld a, (big + 999)
        or a                    ; zeros between the records and the new ones
br1:    ld hl, tBlockRead
        call result
        ld de, buffer
        ld c, 1Ah
        call BDOS
        ; 28h: record 20 with zeros before it: 2688 bytes
        ld hl, 128
        ld (fcb + 0Eh), hl
        ld hl, 20
        ld (fcb + 21h), hl
        xor a
        ld (fcb + 23h), a
        ld a, 9
        call fill
        ld de, fcb
        ld c, 28h
        call BDOS
        or a
        jr nz, zf1
        ld hl, (fcb + 10h)
        ld de, 2688
        sbc hl, de
zf1:    ld hl, tZeroFill
        call result
        ; 17h: TEST.DAT becomes RENAMED.DAT
        ld hl, renameTo
        ld de, fcb + 11h
        ld bc, 11
        ldir
        ld de, fcb
        ld c, 17h
        call BDOS
        or a
        ld hl, tRename
        call result
        ; 11h, 12h: *.DAT finds RENAMED.DAT once
        ld de, search
        ld c, 11h
        call BDOS
        or a
        jr nz, sf1
        ld hl, buffer + 1
        ld de, renameTo
        ld b, 11
sf2:    ld a, (de)
        cp (hl)
        jr nz, sf1
        inc hl
        inc de
        djnz sf2
sf1:    ld hl, tSearchFirst
        call result
        ld c, 12h
        call BDOS
        inc a
        ld hl, tSearchNext
        call result
        ; 13h: delete it; opening it then fails
        ld hl, renameTo
        ld de, fcb + 1
        ld bc, 11
        ldir
        ld de, fcb
        ld c, 13h
        call BDOS
        or a
        ld hl, tDelete
        call result
        ld de, fcb
        ld c, 0Fh
        call BDOS
        inc a
        ld hl, tGone
        call result
        ; 1Bh: two sectors of 512 bytes per cluster
        ld e, 0
        ld c, 1Bh
        call BDOS
        cp 2
        jr nz, al1
        ld a, b
        cp 2
al1:    ld hl, tAlloc
        call result
        ; 2Fh: the boot sector through absolute reads
        ld de, 0
        ld hl, 0100h            ; one sector, drive A
        ld c, 2Fh
        call BDOS
        or a
        jr nz, ab1
        ld a, (buffer)
        cp 0EBh
ab1:    ld hl, tAbsolute
        call result
        ; 2Ah: the clock chip's year
        ld c, 2Ah
        call BDOS
        ld de, 2026
        or a
        sbc hl, de
        ld hl, tDate
        call result
        ; 2Bh: a new date that 2Ah reads back; 30 February is refused
        ld hl, 2030
        ld de, 070Fh
        ld c, 2Bh
        call BDOS
        or a
        jr nz, sd1
        ld c, 2Ah
        call BDOS
        ld a, d
        cp 7
        jr nz, sd1
        ld a, e
        cp 15
        jr nz, sd1
        ld de, 2030
        or a
        sbc hl, de
        jr nz, sd1
        ld hl, 2031
        ld de, 021Eh
        ld c, 2Bh
        call BDOS
        inc a
sd1:    ld hl, tSetDate
        call result
        ; an unknown function answers the DOS 2 error
        ld c, 7Fh
        call BDOS
        cp 0DCh
        ld hl, tUnknown
        call result
        ; KEEP.TXT for the host: two records of text
        ld hl, keepName
        ld de, fcb + 1
        ld bc, 11
        ldir
        call clearfcb
        ld de, fcb
        ld c, 16h
        call BDOS
        ld hl, keepText
        ld de, buffer
        ld bc, 256
        ldir
        ld de, fcb
        ld c, 15h
        call BDOS
        ld de, buffer + 128
        ld c, 1Ah
        call BDOS
        ld de, fcb
        ld c, 15h
        call BDOS
        or a
        ld hl, tKeep
        call result
        ld de, done
        ld c, 09h
        call BDOS
        ld hl, done
        call printer
        ld c, 0
        jp BDOS

; Prints the name at HL and " ok" with Z set, else " BAD", on the screen and
; the printer.
result: push af
        push hl
        ex de, hl
        ld c, 09h
        call BDOS
        pop hl
        call printer
        pop af
        ld hl, ok
        jr z, result1
        ld hl, bad
result1:
        push hl
        ex de, hl
        ld c, 09h
        call BDOS
        pop hl
printer:
        ld a, (hl)
        cp '$'
        ret z
        out (91h), a
        inc hl
        jr printer

; 128 bytes of A at the transfer buffer.
fill:   ld hl, buffer
        ld b, 128
fill1:  ld (hl), a
        inc hl
        djnz fill1
        ret

; The FCB's fields past the name set to zero.
clearfcb:
        ld hl, fcb + 12
        ld b, 37 - 12
clear1: ld (hl), 0
        inc hl
        djnz clear1
        ret

tVersion:       db "version$"
tDrive:         db "drive$"
tLogin:         db "login$"
tCreate:        db "create$"
tSeqWrite:      db "sequential write$"
tClose:         db "close$"
tOpen:          db "open$"
tSeqRead:       db "sequential read$"
tRanRead:       db "random read$"
tEnd:           db "end of file$"
tSize:          db "file size$"
tSetRan:        db "set random record$"
tBlockWrite:    db "block write$"
tBlockRead:     db "block read$"
tZeroFill:      db "zero fill$"
tRename:        db "rename$"
tSearchFirst:   db "search first$"
tSearchNext:    db "search next$"
tDelete:        db "delete$"
tGone:          db "deleted$"
tAlloc:         db "allocation$"
tAbsolute:      db "absolute read$"
tDate:          db "date$"
tUnknown:       db "unknown function$"
tSetDate:       db "set date$"
tKeep:          db "keep$"
ok:             db " ok", 13, 10, "$"
bad:            db " BAD", 13, 10, "$"
done:           db "done", 13, 10, "$"
renameTo:       db "RENAMED DAT"
keepName:       db "KEEP    TXT"
search:         db 0, "????????DAT"
                ds 25, 0
fcb:            db 0, "TEST    DAT"
                ds 25, 0
keepText:       db "Written by the MSX through the FCB functions.", 13, 10
                ds keepText + 256 - $, 'x'
buffer:         ds 256
big:
