; DOS2FN.COM: the MSX-DOS 2 function calls on drive A: handles, a
; sub-directory, find first/next, rename, delete, attributes, the
; environment, name parsing and error texts. Each check prints its name and
; "ok" or "BAD" through function 09h and on the printer port; the last line
; is "done". It leaves SUB\INNER.TXT behind for the host to read back.

BDOS    equ 0005h

        org 0100h

        ld sp, (0006h)
        ; 6Fh: a DOS 2 kernel
        ld c, 6Fh
        call BDOS
        or a
        jr nz, ver1
        ld a, b
        cp 2
ver1:   ld hl, tVersion
        call result
        ; 44h, 49h: create NEW2.TXT and write 300 bytes
        ld de, nNew
        xor a
        ld b, 0
        ld c, 44h
        call BDOS
        or a
        jr nz, cr1
        ld a, b
        ld (handle), a
        ld de, text
        ld hl, 300
        ld c, 49h
        call BDOS
        or a
        jr nz, cr1
        ld de, 300
        sbc hl, de
cr1:    ld hl, tWrite
        call result
        ; 4Ah, 48h: back to the start and read them again; then the end
        ld a, (handle)
        ld b, a
        xor a
        ld de, 0
        ld hl, 0
        ld c, 4Ah
        call BDOS
        ld a, (handle)
        ld b, a
        ld de, readback
        ld hl, 1000
        ld c, 48h
        call BDOS
        or a
        jr nz, rd1
        ld de, 300
        sbc hl, de
        jr nz, rd1
        ld a, (readback + 299)
        ld hl, text + 299
        cp (hl)
rd1:    ld hl, tRead
        call result
        ld a, (handle)
        ld b, a
        ld de, readback
        ld hl, 10
        ld c, 48h
        call BDOS
        cp 0C7h
        ld hl, tEof
        call result
        ld a, (handle)
        ld b, a
        ld c, 45h
        call BDOS
        or a
        ld hl, tClose
        call result
        ; 44h with the directory attribute: SUB; 5Ah: into it
        ld de, nSub
        xor a
        ld b, 10h
        ld c, 44h
        call BDOS
        or a
        ld hl, tMkdir
        call result
        ld de, nSub
        ld c, 5Ah
        call BDOS
        or a
        ld hl, tChdir
        call result
        ; a file inside it, through the current directory
        ld de, nInner
        xor a
        ld b, 0
        ld c, 44h
        call BDOS
        ld a, b
        ld (handle), a
        ld de, inner
        ld hl, innerEnd - inner
        ld c, 49h
        call BDOS
        ld a, (handle)
        ld b, a
        ld c, 45h
        call BDOS
        or a
        ld hl, tInner
        call result
        ; 59h: the current directory is SUB
        ld b, 0
        ld de, readback
        ld c, 59h
        call BDOS
        or a
        jr nz, cd1
        ld hl, readback
        ld de, nSub
        call same
cd1:    ld hl, tGetcd
        call result
        ld de, nRoot
        ld c, 5Ah
        call BDOS
        ; 40h, 41h: SUB\*.* finds INNER.TXT and nothing more
        ld de, nSubAll
        ld b, 0
        ld ix, fib
        ld c, 40h
        call BDOS
        or a
        jr nz, ff1
        ld hl, fib + 1
        ld de, nInner
        call same
ff1:    ld hl, tFirst
        call result
        ; 5Eh: the whole path of what was found, HL at its last item
        ld de, readback
        ld c, 5Eh
        call BDOS
        or a
        jr nz, wp1
        push hl
        ld hl, readback
        ld de, nSubInner
        call same
        pop hl
        jr nz, wp1
        ld de, nInner
        call same
wp1:    ld hl, tWholePath
        call result
        ; 4Ch: an open handle is the file its path names, and no other
        ld de, nSubInner
        xor a
        ld c, 43h
        call BDOS
        or a
        jr nz, ht1
        ld a, b
        ld (handle), a
        ld de, nSubInner
        ld c, 4Ch
        call BDOS
        or a
        jr nz, ht1
        inc b
        jr nz, ht1
        ld a, (handle)
        ld b, a
        ld de, nNew
        ld c, 4Ch
        call BDOS
        or a
        jr nz, ht1
        ld a, (handle)
        ld c, b
        ld b, a
        push bc
        ld c, 45h
        call BDOS
        pop bc
        ld a, c
        or a
ht1:    ld hl, tHandleTest
        call result
        ; 60h, 61h: a file opened after a fork is closed by the join
        ld c, 60h
        call BDOS
        or a
        jr nz, fk1
        ld a, b
        ld (process), a
        ld de, nSubInner
        xor a
        ld c, 43h
        call BDOS
        or a
        jr nz, fk1
        ld a, b
        ld (handle), a
        ld a, (process)
        ld b, a
        ld c, 61h
        call BDOS
        or a
        jr nz, fk1
        ld a, (handle)
        ld b, a
        ld c, 45h
        call BDOS
        cp 0C3h
        jr nz, fk1
        ld b, 1
        ld c, 61h
        call BDOS
        cp 0C5h
fk1:    ld hl, tForkJoin
        call result
        ; 6Eh, 68h: disk checks are on; there is no RAM disk
        xor a
        ld b, 0FFh
        ld c, 6Eh
        call BDOS
        or b
        jr nz, dk1
        ld b, 0FFh
        ld c, 68h
        call BDOS
        or b
dk1:    ld hl, tDiskCheck
        call result
        ld ix, fib
        ld c, 41h
        call BDOS
        cp 0D7h
        ld hl, tNext
        call result
        ; 4Eh, 4Dh: rename NEW2.TXT, delete it, then it is gone
        ld de, nNew
        ld hl, nRenamed
        ld c, 4Eh
        call BDOS
        or a
        ld hl, tRename
        call result
        ld de, nRenamed
        ld c, 4Dh
        call BDOS
        or a
        ld hl, tDelete
        call result
        ld de, nRenamed
        xor a
        ld c, 43h
        call BDOS
        cp 0D7h
        ld hl, tGone
        call result
        ; 50h: SUB\INNER.TXT read only; deleting it is refused
        ld de, nSubInner
        ld a, 1
        ld l, 21h
        ld c, 50h
        call BDOS
        ld de, nSubInner
        ld c, 4Dh
        call BDOS
        cp 0D1h
        ld hl, tReadOnly
        call result
        ; 42h, 4Fh: a new file made through a FIB, moved into SUB
        ld de, nMoveMe
        ld b, 0
        ld ix, fib
        ld c, 42h
        call BDOS
        or a
        jr nz, mv1
        ld de, nMoveMe
        ld hl, nSub
        ld c, 4Fh
        call BDOS
        or a
mv1:    ld hl, tMove
        call result
        ; 51h: its date and time set and read back
        ld de, nSubMoved
        ld a, 1
        ld ix, 6458h            ; 12:34:48
        ld hl, 2A43h            ; 2001-02-03
        ld c, 51h
        call BDOS
        or a
        jr nz, ft1
        ld de, nSubMoved
        xor a
        ld c, 51h
        call BDOS
        or a
        jr nz, ft1
        ld bc, 2A43h
        sbc hl, bc
        jr nz, ft1
        ex de, hl
        ld bc, 6458h
        sbc hl, bc
ft1:    ld hl, tTime
        call result
        ; 43h, 55h: the attributes through a handle
        ld de, nSubInner
        ld a, 1                 ; no writes
        ld c, 43h
        call BDOS
        or a
        jr nz, ha1
        push bc
        xor a
        ld c, 55h
        call BDOS
        pop bc
        or a
        jr nz, ha1
        ld a, l
        cp 21h
        push af
        ld c, 45h
        call BDOS
        pop af
ha1:    ld hl, tHandleAttr
        call result
        ; 5Bh: a whole path's parts
        ld de, nParsePath
        ld b, 0
        ld c, 5Bh
        call BDOS
        or a
        jr nz, pp1
        ld a, c
        cp 2
        jr nz, pp1
        ld a, b
        cp 1Fh
pp1:    ld hl, tParsePath
        call result
        ; 6Ch, 6Bh: an environment item
        ld hl, nItem
        ld de, nValue
        ld c, 6Ch
        call BDOS
        ld hl, nItem
        ld de, readback
        ld b, 20
        ld c, 6Bh
        call BDOS
        or a
        jr nz, env1
        ld hl, readback
        ld de, nValue
        call same
env1:   ld hl, tEnv
        call result
        ; 5Ch: a name parsed into 11 bytes
        ld de, nParse
        ld hl, readback
        ld c, 5Ch
        call BDOS
        ld hl, readback
        ld de, parsed
        ld b, 11
        call sameb
        ld hl, tParse
        call result
        ; 66h: the text of an error
        ld b, 0D7h
        ld de, readback
        ld c, 66h
        call BDOS
        ld hl, readback
        ld de, notFound
        call same
        ld hl, tExplain
        call result
        ; 31h: the disk's parameters
        ld de, readback
        ld l, 0
        ld c, 31h
        call BDOS
        ld a, (readback + 3)
        cp 2
        ld hl, tDpb
        call result
        ; 49h on handle 1: the console
        ld b, 1
        ld de, hello
        ld hl, 5
        ld c, 49h
        call BDOS
        or a
        jr nz, con1
        ld a, l
        cp 5
con1:   ld hl, tConsole
        call result
        ; the mapper support routines through the extended BIOS
        xor a
        ld de, 0402h
        call 0FFCAh
        ld (maptab), hl
        cp 16                   ; 256 KB of RAM
        jr nz, map1
        ld a, c
        cp 12                   ; the four segments of the pages are the system's
map1:   ld hl, tMapper
        call result
        xor a
        ld b, 0
        ld hl, 0                ; ALL_SEG
        call mapcall
        ld (segment), a
        ld a, 0
        jr c, map2
        ld a, (segment)
        cp 4
map2:   ld hl, tAllocate
        call result
        ; WR_SEG the routine LD A,77h / RET, then RD_SEG its last byte
        ld b, 3
        ld hl, 0
        ld de, routine
map3:   push bc
        push hl
        push de
        ld a, (de)
        ld e, a
        ld a, (segment)
        ld bc, 9                ; WR_SEG
        call mapcallbc
        pop de
        pop hl
        pop bc
        inc hl
        inc de
        djnz map3
        ld a, (segment)
        ld hl, 2
        ld bc, 6                ; RD_SEG
        call mapcallbc
        cp 0C9h
        ld hl, tReadWrite
        call result
        ; CAL_SEG at 8000h: page 2 shows the segment for the call only
        ld hl, 27h              ; GET_P2
        call mapcall
        ld (page2), a
        ld a, (segment)
        ld iyh, a
        ld ix, 8000h
        ld hl, 0Ch              ; CAL_SEG
        call mapcall
        cp 77h
        jr nz, map4
        ld hl, 27h
        call mapcall
        ld hl, page2
        cp (hl)
map4:   ld hl, tCallSegment
        call result
        ; FRE_SEG frees it once
        ld a, (segment)
        ld b, 0
        ld hl, 3                ; FRE_SEG
        call mapcall
        ld a, 1
        jr c, map5
        ld a, (segment)
        ld b, 0
        ld hl, 3
        call mapcall
        ld a, 0
        jr nc, map5
        xor a
map5:   or a
        ld hl, tFree
        call result
        ; 0024h, 0030h: ENASLT and CALLF with RAM in page 0
        ld a, 5Ah
        ld (4000h), a
        xor a
        ld h, 40h
        call 0024h              ; the main ROM in page 1
        ld a, (4000h)
        cp 5Ah
        jr z, es1
        ld a, (0F342h)
        ld h, 40h
        call 0024h              ; page 1's RAM again
        ld a, (4000h)
        cp 5Ah
        jr nz, es1
        rst 30h                 ; CALLF: the main ROM's KILBUF
        db 0
        dw 0156h
        ld a, (0005h)
        cp 0C3h                 ; page 0 holds RAM again
es1:    ld hl, tSlots
        call result
        ; an unknown function
        ld c, 7Fh
        call BDOS
        cp 0DCh
        ld hl, tUnknown
        call result
        ; 63h, 64h: an abort routine, called as the program ends with its
        ; error code in A; a disk error routine
        ld de, onerror
        ld c, 64h
        call BDOS
        or a
        jr nz, ab1
        ld de, onabort
        ld c, 63h
        call BDOS
        or a
ab1:    ld hl, tDefine
        call result
        ld de, done
        ld c, 09h
        call BDOS
        ld hl, done
        call printer
        ld b, 42h
        ld c, 62h
        jp BDOS
onabort:
        cp 42h
        ld hl, tAbort
        jp result
onerror:
        ld a, 1
        ret

; Calls the mapper routine at offset HL of the jump table (BC: offset in BC
; with HL kept for the routine).
mapcall:
        push de
        ld de, (maptab)
        add hl, de
        pop de
        jp (hl)
mapcallbc:
        push hl
        ld hl, (maptab)
        add hl, bc
        ex (sp), hl
        ret

; Z when the zero-ended texts at HL and DE are the same.
same:   ld a, (de)
        cp (hl)
        ret nz
        or a
        ret z
        inc hl
        inc de
        jr same
; Z when B bytes at HL and DE are the same.
sameb:  ld a, (de)
        cp (hl)
        ret nz
        inc hl
        inc de
        djnz sameb
        ret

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

tVersion:       db "version$"
tWrite:         db "handle write$"
tRead:          db "handle read$"
tEof:           db "end of file$"
tClose:         db "close$"
tMkdir:         db "make directory$"
tChdir:         db "change directory$"
tInner:         db "file in directory$"
tGetcd:         db "current directory$"
tFirst:         db "find first$"
tNext:          db "find next$"
tWholePath:     db "whole path$"
tHandleTest:    db "handle test$"
tDiskCheck:     db "disk check and RAM disk$"
tForkJoin:      db "fork and join$"
tDefine:        db "define routines$"
tAbort:         db "abort routine$"
process:        db 0
tRename:        db "rename$"
tDelete:        db "delete$"
tGone:          db "deleted$"
tReadOnly:      db "read only$"
tEnv:           db "environment$"
tParse:         db "parse name$"
tExplain:       db "explain$"
tDpb:           db "disk parameters$"
tConsole:       db "console handle$"
tUnknown:       db "unknown function$"
tMapper:        db "mapper support$"
tSlots:         db "slot calls$"
tMove:          db "new and move$"
tTime:          db "file time$"
tHandleAttr:    db "handle attributes$"
tParsePath:     db "parse path$"
nMoveMe:        db "MOVEME.TXT", 0
nSubMoved:      db "SUB\\MOVEME.TXT", 0
nParsePath:     db "B:\\DIR\\NAME.EXT", 0
tAllocate:      db "allocate segment$"
tReadWrite:     db "segment read and write$"
tCallSegment:   db "call in segment$"
tFree:          db "free segment$"
routine:        db 3Eh, 77h, 0C9h
maptab:         dw 0
segment:        db 0
page2:          db 0
ok:             db " ok", 13, 10, "$"
bad:            db " BAD", 13, 10, "$"
done:           db "done", 13, 10, "$"
hello:          db "hello"
nNew:           db "A:\\NEW2.TXT", 0
nRenamed:       db "RENAMED.TXT", 0
nSub:           db "SUB", 0
nRoot:          db "\\", 0
nInner:         db "INNER.TXT", 0
nSubAll:        db "SUB\\*.*", 0
nSubInner:      db "SUB\\INNER.TXT", 0
nItem:          db "VEXA", 0
nValue:         db "YES", 0
nParse:         db "abc.de", 0
parsed:         db "ABC     DE "
notFound:       db "File not found", 0
inner:          db "Inside a sub-directory, through a handle.", 13, 10
innerEnd:
handle:         db 0
fib:            ds 64
text:
        rept 30
        db "0123456789"
        endm
readback:       ds 1000
