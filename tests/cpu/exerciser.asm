; Instruction exerciser for the CP/M runner. Each case of exerciser_cases.inc
; is copied into a slot and run with F A C B L H loaded from the case and its
; memory operand stored at scratch; the registers and the memory byte
; afterwards are compared with the expected values. Failures print the code,
; then F A C B L H M as found and as expected. Prints each
; failing case (the first 20), then a verdict line, then jumps to 0000h.

bdos:   equ 0005h

        org 0100h
start:  ld sp,stack
        ld hl,cases
        ld (caseptr),hl
        ld hl,0
        ld (failures),hl
        ld (index),hl
next:   ld hl,(index)
        ld de,casecount
        or a
        sbc hl,de
        jp z,done
        ld hl,(caseptr)         ; code into the slot
        ld de,slot
        ld bc,8
        ldir                    ; HL now at the registers before
        push hl
        ld de,6
        add hl,de
        ld a,(hl)
        ld (scratch),a
        pop hl
        ld (savesp),sp
        ld sp,hl
        pop af
        pop bc
        pop hl
        ld sp,(savesp)          ; changes no flags
slot:   ds 8
        ld (savesp),sp
        ld sp,result+6
        push hl
        push bc
        push af
        ld sp,(savesp)
        ld a,(scratch)
        ld (result+6),a
        ld hl,(caseptr)         ; expected values at offset 15
        ld de,15
        add hl,de
        ld de,result
        ld b,7
compare:
        ld a,(de)
        cp (hl)
        jr nz,fail
        inc hl
        inc de
        djnz compare
advance:
        ld hl,(caseptr)
        ld de,22
        add hl,de
        ld (caseptr),hl
        ld hl,(index)
        inc hl
        ld (index),hl
        jp next

fail:   ld hl,(failures)
        inc hl
        ld (failures),hl
        ld a,h
        or a
        jr nz,advance
        ld a,l
        cp 21
        jr nc,advance
        ld de,msgfail
        call print
        ld hl,(index)
        call hexword
        ld de,msgcode
        call print
        ld hl,(caseptr)
        ld b,8
        call hexbytes
        ld de,msggot
        call print
        ld hl,result
        ld b,7
        call hexbytes
        ld de,msgwant
        call print
        ld hl,(caseptr)
        ld de,15
        add hl,de
        ld b,7
        call hexbytes
        ld de,msgend
        call print
        jr advance

done:   ld de,msghead
        call print
        ld hl,(failures)
        ld a,h
        or l
        jr nz,failed
        ld hl,casecount
        call hexword
        ld de,msgpass
        call print
        jp 0

failed: call hexword
        ld de,msgof
        call print
        ld hl,casecount
        call hexword
        ld de,msgfailed
        call print
        jp 0

; Prints the "$"-terminated string at DE.
print:  ld c,9
        jp bdos

; Prints HL as four hexadecimal digits.
hexword:
        ld a,h
        call hexbyte
        ld a,l
; Prints A as two hexadecimal digits; keeps BC, DE and HL.
hexbyte:
        push af
        rrca
        rrca
        rrca
        rrca
        call hexdigit
        pop af
hexdigit:
        push hl
        push de
        push bc
        and 0Fh
        ld e,a
        ld d,0
        ld hl,digits
        add hl,de
        ld e,(hl)
        ld c,2
        call bdos
        pop bc
        pop de
        pop hl
        ret

; Prints the B bytes at HL, each followed by a space.
hexbytes:
        ld a,(hl)
        call hexbyte
        push hl
        push bc
        ld e,' '
        ld c,2
        call bdos
        pop bc
        pop hl
        inc hl
        djnz hexbytes
        ret

digits:    db "0123456789ABCDEF"
msghead:   db "exerciser: $"
msgpass:   db " cases, all passed", 13, 10, "$"
msgof:     db " of $"
msgfailed: db " cases failed", 13, 10, "$"
msgfail:   db "FAIL case $"
msgcode:   db " code $"
msggot:    db "got $"
msgwant:   db "want $"
msgend:    db 13, 10, "$"

caseptr:   dw 0
index:     dw 0
failures:  dw 0
savesp:    dw 0
result:    ds 7
           ds 64
stack:

        include "exerciser_cases.inc"
        end start
