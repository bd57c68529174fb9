; CP/M runner check: BDOS functions 9 and 2, an ignored function, and the
; end of the run through a RET to 0000h.
        org 0100h
        ld de,text
        ld c,9
        call 5
        ld e,'!'
        ld c,2
        call 5
        ld c,11                 ; console status: ignored
        call 5
        ld hl,(6)               ; top of the program area
        ld a,h
        cp 0FEh
        ret z
        ld e,'?'
        ld c,2
        call 5
        ret
text:   db "Hello, CP/M$"
