; CONREAD.COM: lines typed at the console. A read of 2 bytes from handle 0
; takes a whole edited line and gives its first two bytes, the next read the
; rest with CR LF; then function 0Ah edits a line into a buffer. Each result
; goes to the printer port between brackets.

BDOS    equ 0005h

        org 0100h

        ld de, buffer
        ld hl, 2
        call read
        ld de, buffer
        ld hl, 20
        call read
        ld a, 20
        ld (line), a
        ld de, line
        ld c, 0Ah
        call BDOS
        ld a, (line + 1)
        ld b, a
        ld hl, line + 2
        call show
        ld a, 'E'
        out (91h), a
        ld c, 0
        jp BDOS

; HL bytes from handle 0 to DE, shown.
read:   ld b, 0
        ld c, 48h
        push de
        call BDOS
        pop de
        or a
        ld a, 'x'
        jr nz, show2
        ld b, l
        ex de, hl
show:   ld a, '['
        out (91h), a
        inc b
        jr show1a
show1:  ld a, (hl)
        out (91h), a
        inc hl
show1a: djnz show1
        ld a, ']'
show2:  out (91h), a
        ret

buffer: ds 20
line:   ds 24
