; Vexa's boot disk ROM (16 KB at 4000h). Start-up replaces the driver entries
; at 4010h-401Fh with traps that serve the disk images; the rest of the ROM is
; what the BIOS needs to find it and boot a disk.

        org 4000h

        db "AB"                 ; cartridge header
        dw init                 ; start-up entry, called by the BIOS
        dw 0, 0, 0              ; no statement, device or BASIC program
        ds 4010h - $, 0

; Disk driver entry table. Every entry but CHOICE becomes a trap; the jumps
; here only answer "other error" if a trap were missing.
PHYDIO: jp notrap               ; 4010h read or write sectors
DSKCHG: jp notrap               ; 4013h disk change test
GETDPB: jp notrap               ; 4016h drive parameter block
CHOICE: jp choice               ; 4019h format choice text
DSKFMT: jp notrap               ; 401Ch format a disk
DRVSTP: ret                     ; 401Fh stop drives
        nop
        nop

        ds 4030h - $, 0

notrap: ld a, 12
        scf
        ret

; HL = the text shown before asking for the format choice.
choice: ld hl, choicetext
        ret

; Reads sector 0 of drive A to 0C000h; when it starts with a jump, calls its
; boot program at 0C01Eh with carry set. Returns to the BIOS in every case, so
; that cartridges and BASIC still start.
init:   xor a                   ; drive A, carry clear: read
        ld b, 1
        ld c, 0F9h
        ld de, 0
        ld hl, 0C000h
        call PHYDIO
        ret c
        ld a, (0C000h)
        cp 0EBh
        jr z, boot
        cp 0E9h
        ret nz
boot:   scf
        call 0C01Eh
        ret

choicetext:
        db "1 - 720 KB, 2 sides", 13, 10
        db "2 - 360 KB, 1 side", 13, 10, 0

        ds 8000h - $, 0FFh
