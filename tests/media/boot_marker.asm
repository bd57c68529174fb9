; A boot sector whose boot program proves it ran: it notes whether it was
; called with carry set, then writes its own sector back as sector 1 through
; the disk driver's PHYDIO entry.

        org 0C000h

        db 0EBh, 0FEh, 90h
        db "VEXATEST"
        dw 512                  ; bytes per sector
        db 2                    ; sectors per cluster
        dw 1                    ; reserved sectors
        db 2                    ; FATs
        dw 112                  ; root entries
        dw 1440                 ; total sectors
        db 0F9h                 ; media
        dw 3                    ; sectors per FAT
        dw 9                    ; sectors per track
        dw 2                    ; heads
        dw 0                    ; hidden sectors

boot:   ld a, 'N'               ; 0C01Eh
        jr nc, note
        ld a, 'C'
note:   ld (mark), a
        ld a, (calls)
        inc a
        ld (calls), a
        xor a                   ; drive A
        ld b, 1
        ld c, 0F9h
        ld de, 1
        ld hl, 0C000h
        scf                     ; write
        call 4010h
        ret

        ds 0C100h - $, 0
mark:   db 0                    ; 'C' when called with carry set
calls:  db 0                    ; times the program ran since loading
        db "BOOT PROGRAM RAN"
        ds 0C200h - $, 0
