; A boot program that reads sectors as games do, without the kernel: sector 1
; (the FAT, whose first byte is the media byte) through the BIOS's PHYDIO
; (0144h, which reaches the disk ROM through the hook H.PHYD) and through
; the disk ROM's own entry 4010h by CALSLT, in the boot's first call (carry
; clear, the BIOS in page 0) and in its second (carry set, RAM in page 0,
; then the ROMs brought back by the routine at DE). Each way prints its
; letter, the byte read and the sectors left (B) to the printer port.

PHYDIO  equ 0144h
CALSLT  equ 001Ch
MASTERS equ 0F348h
BUFFER  equ 0E000h

        org 0C01Eh

        jr c, second
        ld a, 'A'
        call bios
        ld a, 'B'
        jp slot

second: ld (roms + 1), de
        ld a, 'C'
        call slot
        ld a, 'D'
roms:   call 0
        jr bios

bios:   out (91h), a
        call setup
        call PHYDIO
        jr report

slot:   out (91h), a
        call setup
        ld iy, (MASTERS - 1)
        ld ix, 4010h
        call CALSLT
        jr report

; Drive A, read, one sector: sector 1 of a 720 KB disk to BUFFER (cleared).
setup:  xor a
        ld (BUFFER), a
        ld b, 1
        ld c, 0F9h
        ld de, 1
        ld hl, BUFFER
        ret

report: ld a, 'x'
        jr c, report1
        ld a, (BUFFER)
        call hex
        ld a, b
hex:    push af
        rrca
        rrca
        rrca
        rrca
        call digit
        pop af
digit:  and 15
        add a, '0'
        cp '9' + 1
        jr c, report1
        add a, 7
report1:
        out (91h), a
        ret
