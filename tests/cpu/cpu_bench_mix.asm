; Instruction mix for the processor benchmark: an endless loop through every
; opcode group (main, CB, ED, DD, FD, DD CB, FD CB), weighted roughly like
; ordinary game code: mostly loads, arithmetic and jumps.
        org 0100h
start:  ld sp,0F000h
        ld ix,data
        ld iy,data+16
outer:  ld b,16
        ld hl,data
inner:  ld a,(hl)
        add a,b
        ld (hl),a
        inc hl
        ld c,a
        and 0Fh
        or c
        xor 55h
        cp 80h
        jr c,below
        sub 3
below:  ld e,(ix+2)
        ld d,(iy+1)
        add a,(ix+3)
        ld (iy+4),a
        push de
        pop de
        rlca
        bit 3,a
        jr z,skip
        set 1,(ix+5)
skip:   rl c
        srl d
        res 0,(iy+6)
        ld a,(de)
        call sub1
        djnz inner
        ld hl,data
        ld de,data+32
        ld bc,8
        ldir
        ld hl,1234h
        ld bc,0567h
        adc hl,bc
        sbc hl,bc
        neg
        ex de,hl
        exx
        ex af,af'
        inc ix
        dec ix
        jp outer

sub1:   ld a,c
        dec a
        ret nz
        inc a
        ret

data:   ds 64
