; Vexa's boot disk ROM (16 KB at 4000h). Start-up replaces the driver entries
; at 4010h-401Fh with traps that serve the disk images; the disk kernel's
; entries live in a small block that this ROM copies to page 3, where they are
; traps too: the kernel's work is done by the emulator.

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
; 4022h: where a boot program that finds no system goes back to BASIC. There
; is none here: the boot is abandoned and the BIOS goes on.
        nop
        jp KABORT

        ds 4030h - $, 0

notrap: ld a, 12
        scf
        ret

; HL = the text shown before asking for the format choice.
choice: ld hl, choicetext
        ret

; Reads sector 0 of drive A to 0C000h. With no disk, the BIOS goes on as
; without this ROM. Otherwise the kernel block goes to page 3; a boot
; program (a sector that starts with a jump) is called at 0C01Eh with carry
; clear, then the kernel boots it with carry set. The kernel returns to the
; BIOS when nothing takes the machine over.
init:   xor a                   ; drive A, carry clear: read
        ld b, 1
        ld c, 0F9h
        ld de, 0
        ld hl, 0C000h
        call PHYDIO
        ret c
        ld hl, block
        ld de, KBASE
        ld bc, blockend - block
        ldir
        call KSTART             ; the disk work area and the hooks
        ld a, (0C000h)
        cp 0EBh
        jr z, boot
        cp 0E9h
        jp nz, KBOOT
boot:   and a
        call 0C01Eh
        jp KBOOT

choicetext:
        db "1 - 720 KB, 2 sides", 13, 10
        db "2 - 360 KB, 1 side", 13, 10, 0

; The page-3 block. K turns an address inside the block image into the
; address where it runs. The entries are fixed: the emulator finds them by
; their offsets from KBASE.
KBASE   equ 0F000h
K       equ KBASE - block
KENTRY  equ KBASE + 0           ; kernel function call (F37Dh and 0005h jump here)
KBOOT   equ KBASE + 3           ; boot: with carry set, or the command interpreter
KABORT  equ KBASE + 6           ; back to the BIOS as it was before the boot
KROMS   equ KBASE + 9           ; the BIOS and this ROM back in pages 0 and 1
KWARM   equ KBASE + 12          ; 0000h of a program: back to the interpreter
KSTART  equ KBASE + 147         ; the work area and hooks a disk ROM leaves

RDSLT   equ 000Ch
WRSLT   equ 0014h
CALSLT  equ 001Ch
CHSNS   equ 009Ch
CHGET   equ 009Fh
CHPUT   equ 00A2h
LPTOUT  equ 00A5h
INITXT  equ 006Ch

block:
        db 0EDh, 0FEh, 0C9h     ; +0 KENTRY
        db 0EDh, 0FEh, 0C9h     ; +3 KBOOT
        db 0EDh, 0FEh, 0C9h     ; +6 KABORT
        db 0EDh, 0FEh, 0C9h     ; +9 KROMS
        db 0EDh, 0FEh, 0C9h     ; +12 KWARM
        ; Console functions the kernel hands back to the processor (with
        ; the caller's registers), at fixed offsets.
        jp conin + K            ; +15 01h: input with echo
        jp conout + K           ; +18 02h: output E
        jp direct + K           ; +21 06h: direct input (E = 0FFh) or output
        jp rawin + K            ; +24 07h, 08h: input without echo
        jp string + K           ; +27 09h: the text at DE up to '$'
        jp line + K             ; +30 0Ah: a line into the buffer at DE
        jp status + K           ; +33 0Bh: 0FFh when a key is waiting
        jp print + K            ; +36 05h: E to the printer
        jp irq + K              ; +39 0038h with RAM in page 0
        jp rdprim + K           ; +42 read from a primary slot
        jp wrprim + K           ; +45 write to a primary slot
        jp clprim + K           ; +48 call in a primary slot
        ; The BIOS entries that page 0 offers while it holds RAM.
        jp chsns + K            ; +51
        jp chget + K            ; +54
        jp chput + K            ; +57
        jp rdslt + K            ; +60
        jp wrslt + K            ; +63
        jp calslt + K           ; +66
        jp puts + K             ; +69 the zero-ended text at DE
        jp initxt + K           ; +72 the text screen
        db 0EDh, 0FEh, 0C9h     ; +75 the command interpreter's next step
        jp putn + K             ; +78 HL characters at DE (a write to the console handle)
        jp getc + K             ; +81 one character into (DE) (a read from it)
        db 0EDh, 0FEh, 0C9h     ; +84 the extended BIOS (0FFCAh)
        db 0EDh, 0FEh, 0C9h     ; +87 back from a routine called in a segment
        ; +90: the mapper support routines, in the order DOS 2 publishes them
        ; (ALL_SEG, FRE_SEG, RD_SEG, WR_SEG, CAL_SEG, CALLS, PUT_PH, GET_PH,
        ; PUT_P0, GET_P0, PUT_P1, GET_P1, PUT_P2, GET_P2, PUT_P3, GET_P3).
        rept 16
        db 0EDh, 0FEh, 0C9h
        endm
        db 0EDh, 0FEh, 0C9h     ; +138 ENASLT while page 0 holds RAM
        db 0EDh, 0FEh, 0C9h     ; +141 CALLF while page 0 holds RAM
        db 0EDh, 0FEh, 0C9h     ; +144 back from a CALLF
        db 0EDh, 0FEh, 0C9h     ; +147 start-up: the work area, H.PHYD and H.FORM
        ; +150: a read from the console handle takes a line, edited as it
        ; is typed: each key goes to the kernel (+163), which answers with
        ; its echo at DE; once RETURN ends the line, the kernel (+166) hands
        ; the bytes to the caller and the RET goes back to it, else it goes
        ; on with the next key.
conread:
        call rawin + K          ; +150
        call conkey + K         ; +153
        call puts + K           ; +156
        call connext + K        ; +159
        ret                     ; +162
conkey: db 0EDh, 0FEh, 0C9h     ; +163 the key in A
connext:
        db 0EDh, 0FEh, 0C9h     ; +166 the next key, or the line
echo:   ds 8                    ; +169 the echo of a key, zero-ended

initxt: push hl
        ld hl, INITXT
        jr bioshl
chsns:  push hl
        ld hl, CHSNS
        jr bioshl
chget:  push hl
        ld hl, CHGET
        jr bioshl
chput:  push hl
        ld hl, CHPUT
        jr bioshl
rdslt:  push hl
        ld hl, RDSLT
        jr bioshl
wrslt:  push hl
        ld hl, WRSLT
        jr bioshl
calslt: push hl
        ld hl, CALSLT
bioshl: ld (biosc + 1 + K), hl
        pop hl
; Calls the BIOS routine whose address is at biosc + 1 with the main ROM in
; pages 0 and 1, whatever the caller has there; every register goes in and
; comes out but AF'. Stack in page 2 or 3.
bios:   ld (biosa + K), a
        in a, (0A8h)
        ld (biosslots + K), a
        and 0F0h
        out (0A8h), a
        ld a, (biosa + K)
biosc:  call 0
        ex af, af'
        ld a, (biosslots + K)
        out (0A8h), a
        ex af, af'
        ret

conin:  call rawin + K
        push af
        ld e, a
        call conout + K
        pop af
        ld l, a
        ret
conout: ld a, e
        jr chput
rawin:  call chget + K
        ld l, a
        ret
direct: ld a, e
        inc a
        jr nz, conout
        call chsns + K
        ld a, 0
        ld l, a
        ret z
        jr rawin
status: call chsns + K
        ld a, 0
        jr z, status1
        dec a
status1:
        ld l, a
        ret
print:  push hl
        ld a, e
        ld hl, LPTOUT
        jr bioshl
string: ld a, (de)
        cp '$'
        ret z
        push de
        ld e, a
        call conout + K
        pop de
        inc de
        jr string
puts:   ld a, (de)
        or a
        ret z
        push de
        ld e, a
        call conout + K
        pop de
        inc de
        jr puts
putn:   push hl
putn1:  ld a, h
        or l
        jr z, putn2
        ld a, (de)
        push de
        push hl
        ld e, a
        call conout + K
        pop hl
        pop de
        inc de
        dec hl
        jr putn1
putn2:  pop hl
        xor a
        ret
getc:   push de
        call rawin + K
        pop de
        ld (de), a
        ld hl, 1
        xor a
        ret
; (DE) = the most characters, (DE+1) = how many were typed, then the text;
; RETURN ends it (not stored), BS takes one back.
line:   ld c, 0
line1:  push bc
        push de
        call rawin + K
        pop de
        pop bc
        cp 13
        jr z, line3
        cp 8
        jr z, line2
        ld b, a
        ld a, (de)
        cp c
        jr z, line1             ; full: no more characters
        inc c
        ld h, d
        ld l, e
        inc hl
        ld a, l
        add a, c
        ld l, a
        jr nc, line1a
        inc h
line1a: ld (hl), b
        push bc
        push de
        ld e, b
        call conout + K
        pop de
        pop bc
        jr line1
line2:  ld a, c
        or a
        jr z, line1
        dec c
        push bc
        push de
        ld e, 8
        call conout + K
        ld e, ' '
        call conout + K
        ld e, 8
        call conout + K
        pop de
        pop bc
        jr line1
line3:  ld h, d
        ld l, e
        inc hl
        ld (hl), c
        push de
        ld e, 13
        call conout + K
        pop de
        ret

; The frame interrupt while a program has RAM in page 0: the BIOS's handler
; runs with the main ROM in pages 0 and 1.
irq:    push af
        in a, (0A8h)
        push af
        and 0F0h
        out (0A8h), a
        call 0038h
        di
        pop af
        out (0A8h), a
        pop af
        ei
        ret

; The primary-slot routines: A = the slot register value to select, D =
; the value to put back; HL the address (E the byte), IX the routine, whose
; caller pushed the value to put back as AF.
rdprim: out (0A8h), a
        ld e, (hl)
        jr wrprim1
wrprim: out (0A8h), a
        ld (hl), e
wrprim1:
        ld a, d
        out (0A8h), a
        ret
clprim: out (0A8h), a
        ex af, af'
        call jpix + K
        ex af, af'
        pop af
        out (0A8h), a
        ex af, af'
        ret
jpix:   jp (ix)

biosa:  db 0
biosslots:
        db 0
blockend:
        if blockend - block > 200h
        error "the page-3 block runs into the kernel's drive parameter blocks"
        endif

        ds 8000h - $, 0FFh
