; Screen mode tour: a 16 KB cartridge that shows every screen mode in turn,
; each for HOLD frames, then stops on a HALT loop.
;
;   TEXT 1, TEXT 2      the mode's name on the top line, then the font's
;                       characters 0x20-0x5F over and over
;   GRAPHIC 1           all 256 characters, colours from a 32-entry table,
;                       four sprites of mode 1 (16 x 16)
;   GRAPHIC 2, 3        the font in each third, a colour per 8 patterns on
;                       black; sprites of mode 1 in GRAPHIC 2, of mode 2 in
;                       GRAPHIC 3
;   MULTICOLOUR         4 x 4 blocks of every colour, sprites of mode 1
;   GRAPHIC 4, 5, 6     colour bars that step left every 16 lines; in the
;                       512-pixel modes 5 and 6 the odd pixels are 0
;   GRAPHIC 7           a red-blue gradient across, green down
;   YJK                 luminance rising across, J and K changing every
;                       16 lines
;   YJK + attributes    the same bytes; every other 8-pixel column has its
;                       attribute bit set and shows a palette colour
;
; Sprite mode 2 shows a ring with a colour per line, a pair of diamonds whose
; second has CC set so that their overlap shows the OR of both colours, and a
; check board.
;
; Everything is set through the VDP ports: registers through 0x99, VRAM
; through 0x98 and 0x99, the palette through 0x9A. Interrupts stay off; the
; frame flag of status 0 counts the frames. The screen is blanked while a
; mode's tables are filled.

VDP_DATA:   equ 98h
VDP_CTRL:   equ 99h
VDP_PAL:    equ 9Ah
CGTABL:     equ 0004h           ; BIOS: address of the character font

HOLD:       equ 60              ; frames each mode is shown

LINEBUF:    equ 0C000h          ; one line of bitmap bytes (256)
BAND:       equ 0C100h          ; current band of 16 lines, 0-11
LINEBYTES:  equ 0C101h          ; bytes per bitmap line, 128 or 256 (0)
MAKELINE:   equ 0C102h          ; routine that fills LINEBUF for BAND
FONT:       equ 0C104h          ; address of the BIOS font

            org 4000h
            db "AB"
            dw Start
            dw 0, 0, 0, 0, 0, 0

Start:      di
            ld sp, 0F380h
            ld hl, (CGTABL)
            ld (FONT), hl
            ld hl, Palette
            ld b, 32
            ld c, VDP_PAL
            xor a
            out (VDP_CTRL), a
            ld a, 80h + 16
            out (VDP_CTRL), a
            otir

            call Text1
            call Text2
            call Graphic1
            call Graphic2
            call Multicolour
            call Graphic3
            call Graphic4
            call Graphic5
            call Graphic6
            call Graphic7
            call Yjk
            call YjkAttributes
Done:       halt
            jr Done

; ---- modes -----------------------------------------------------------------

Text1:      ld hl, Text1Regs
            call SetMode
            ld hl, 0800h                ; font
            call CopyFont
            ld hl, 0000h
            ld bc, 40 * 24
            call FillText
            ld hl, 0000h
            ld de, Text1Name
            call PutString
            jp Show

Text2:      ld hl, Text2Regs
            call SetMode
            ld hl, 1000h
            call CopyFont
            ld hl, 0000h
            ld bc, 80 * 24
            call FillText
            ld hl, 0000h
            ld de, Text2Name
            call PutString
            jp Show

Graphic1:   ld hl, Graphic1Regs
            call SetMode
            ld hl, 0000h
            call CopyFont
            ld hl, 1800h
            ld bc, 768
            call FillNames
            ld hl, 2000h
            call VramAt
            ld hl, Graphic1Colours
            ld b, 32
            ld c, VDP_DATA
            otir
            call Sprites1
            jp Show

Graphic2:   ld hl, Graphic2Regs
            call SetMode
            call PatternThirds
            call Sprites1
            jp Show

Multicolour:
            ld hl, MulticolourRegs
            call SetMode
            ld hl, 0800h
            ld bc, 768
            call FillNames
            ; Pattern byte k: high nibble (k / 8) mod 16, low nibble k mod 16.
            ld hl, 0000h
            call VramAt
            ld hl, 0
McLoop:     ld a, l
            rlca
            and 0F0h
            ld b, a
            ld a, l
            and 0Fh
            or b
            out (VDP_DATA), a
            inc hl
            ld a, h
            cp 08h
            jr nz, McLoop
            call Sprites1
            jp Show

Graphic3:   ld hl, Graphic3Regs
            call SetMode
            call PatternThirds
            ld hl, 1C00h
            ld de, 1E00h
            call Sprites2
            jp Show

Graphic4:   ld hl, Graphic4Regs
            call SetMode
            ld a, 128
            ld hl, Line4
            call FillBitmap
            ld hl, 7400h
            ld de, 7600h
            call Sprites2
            jp Show

Graphic5:   ld hl, Graphic5Regs
            call SetMode
            ld a, 128
            ld hl, Line5
            call FillBitmap
            ld hl, 7400h
            ld de, 7600h
            call Sprites2
            jp Show

Graphic6:   ld hl, Graphic6Regs
            call SetMode
            xor a
            ld hl, Line6
            call FillBitmap
            ld hl, 0F800h
            ld de, 0FA00h
            call Sprites2
            jp Show

Graphic7:   ld hl, Graphic7Regs
            call SetMode
            xor a
            ld hl, Line7
            call FillBitmap
            ld hl, 0F800h
            ld de, 0FA00h
            call Sprites2
            jp Show

Yjk:        ld hl, Graphic7Regs
            call SetMode
            ld a, 08h                   ; R#25: YJK
            ld b, 25
            call SetRegister
            xor a
            ld hl, LineYjk
            call FillBitmap
            ld hl, 0F800h
            ld de, 0FA00h
            call Sprites2
            jp Show

YjkAttributes:
            ld a, 18h                   ; R#25: YJK with attributes
            ld b, 25
            call SetRegister
            jp Hold                     ; same tables, the display is on

; Turns the display on and holds the picture.
Show:       ld a, (CurrentR1)
            or 40h
            ld b, 1
            call SetRegister
Hold:       ld b, HOLD
HoldLoop:   call WaitFrame
            djnz HoldLoop
            ret

; ---- registers and VRAM ------------------------------------------------------

; Writes a mode's register list at HL: pairs of register and value, ended by
; 0FFh. The display stays blanked (the R#1 value is written without its
; display bit and kept for Show).
SetMode:    ld a, (hl)
            inc hl
            cp 0FFh
            ret z
            ld b, a
            ld a, (hl)
            inc hl
            push af
            ld a, b
            cp 1
            jr nz, SetModeReg
            pop af
            ld (CurrentR1), a
            and 0BFh
            push af
SetModeReg: pop af
            call SetRegister
            jr SetMode

; Writes A to VDP register B.
SetRegister:
            out (VDP_CTRL), a
            ld a, b
            or 80h
            out (VDP_CTRL), a
            ret

; Points the VDP at VRAM address HL (0-0FFFFh) for writing.
VramAt:     ld a, h
            rlca
            rlca
            and 03h
            out (VDP_CTRL), a
            ld a, 80h + 14
            out (VDP_CTRL), a
            ld a, l
            out (VDP_CTRL), a
            ld a, h
            and 3Fh
            or 40h
            out (VDP_CTRL), a
            ret

; Waits for the frame flag of status 0; reading it clears it.
WaitFrame:  in a, (VDP_CTRL)
            rlca
            jr nc, WaitFrame
            ret

; Copies the BIOS font (2048 bytes) to VRAM at HL.
CopyFont:   call VramAt
            ld hl, (FONT)
            ld bc, 2048
CopyFontLoop:
            ld a, (hl)
            out (VDP_DATA), a
            inc hl
            dec bc
            ld a, b
            or c
            jr nz, CopyFontLoop
            ret

; Fills BC names at HL with characters 20h-5Fh over and over.
FillText:   call VramAt
            ld e, 0
FillTextLoop:
            ld a, e
            and 3Fh
            add a, 20h
            out (VDP_DATA), a
            inc e
            dec bc
            ld a, b
            or c
            jr nz, FillTextLoop
            ret

; Fills BC names at HL with 0, 1, 2, ... (mod 256).
FillNames:  call VramAt
            ld e, 0
FillNamesLoop:
            ld a, e
            out (VDP_DATA), a
            inc e
            dec bc
            ld a, b
            or c
            jr nz, FillNamesLoop
            ret

; Writes the string at DE (ended by 0) to VRAM at HL.
PutString:  call VramAt
PutStringLoop:
            ld a, (de)
            or a
            ret z
            out (VDP_DATA), a
            inc de
            jr PutStringLoop

; GRAPHIC 2 and 3 tables: names 0-255 in each third at 1800h, the font in
; each third of the patterns at 0000h, and colours at 2000h: byte k has the
; foreground (k / 64) mod 16 (a colour per 8 patterns) on black.
PatternThirds:
            ld hl, 1800h
            ld bc, 768
            call FillNames
            ld hl, 0000h
            call CopyFont
            ld hl, 0800h
            call CopyFont
            ld hl, 1000h
            call CopyFont
            ld hl, 2000h
            call VramAt
            ld hl, 0
ThirdsLoop: ld a, h
            rlca
            rlca
            ld b, a
            ld a, l
            rlca
            rlca
            and 03h
            or b
            rlca
            rlca
            rlca
            rlca
            and 0F0h
            ld b, a
            or 01h
            out (VDP_DATA), a
            inc hl
            ld a, h
            cp 18h
            jr nz, ThirdsLoop
            ret

; ---- bitmaps -----------------------------------------------------------------

; Fills 192 lines of A bytes each (0: 256) from VRAM 0000h. The routine at HL
; makes each band of 16 lines into LINEBUF from BAND.
FillBitmap: ld (LINEBYTES), a
            ld (MAKELINE), hl
            xor a
            ld (BAND), a
            ld hl, 0000h
            call VramAt
BandLoop:   ld hl, (MAKELINE)
            call CallHl
            ld e, 16
BandLine:   ld hl, LINEBUF
            ld a, (LINEBYTES)
            ld b, a
            ld c, VDP_DATA
            otir
            dec e
            jr nz, BandLine
            ld a, (BAND)
            inc a
            ld (BAND), a
            cp 12
            jr nz, BandLoop
            ret

CallHl:     jp (hl)

; Every routine below fills LINEBUF for band BAND; B counts 256 bytes.

; GRAPHIC 4, 4 bits a pixel: byte i shows colour (i / 8 + band) mod 16 twice.
Line4:      ld hl, LINEBUF
            ld b, 0
Line4Loop:  ld a, l
            rrca
            rrca
            rrca
            call AddBand
            and 0Fh
            call Twice4
            ld (hl), a
            inc l
            djnz Line4Loop
            ret

; GRAPHIC 5, 2 bits a pixel: byte i shows colour (i / 8 + band) mod 4 in its
; even pixels and 0 in its odd ones, which the half-width picture leaves out.
Line5:      ld hl, LINEBUF
            ld b, 0
Line5Loop:  ld a, l
            rrca
            rrca
            rrca
            call AddBand
            and 03h
            rlca
            rlca
            call Twice4
            ld (hl), a
            inc l
            djnz Line5Loop
            ret

; GRAPHIC 6, 4 bits a pixel, 256 bytes a line: byte i shows colour
; (i / 8 + band) mod 16 in its even pixel and 0 in its odd one.
Line6:      ld hl, LINEBUF
            ld b, 0
Line6Loop:  ld a, l
            rrca
            rrca
            rrca
            call AddBand
            rlca
            rlca
            rlca
            rlca
            and 0F0h
            ld (hl), a
            inc l
            djnz Line6Loop
            ret

; GRAPHIC 7, a byte a pixel (green 3 bits, red 3, blue 2): green band * 5 / 8,
; red i / 32, blue (i / 8) mod 4.
Line7:      ld a, (BAND)
            ld c, a
            add a, a
            add a, a
            add a, c
            rrca
            rrca
            rrca
            and 07h
            rrca
            rrca
            rrca
            ld c, a                     ; green in bits 7-5
            ld hl, LINEBUF
            ld b, 0
Line7Loop:  ld a, l
            rrca
            rrca
            rrca
            and 1Ch                     ; red = i / 32 in bits 4-2
            ld d, a
            ld a, l
            rrca
            rrca
            rrca
            and 03h                     ; blue
            or d
            or c
            ld (hl), a
            inc l
            djnz Line7Loop
            ret

; YJK: groups of four bytes. Luminance Y = group / 2 (0-31) in bits 7-3 of
; every byte; K (low 3 bits, then high 3 bits) and J (likewise) from the
; band's entry of JkTable.
LineYjk:    ld a, (BAND)
            add a, a
            ld e, a
            ld d, 0
            ld hl, JkTable
            add hl, de
            ld d, (hl)                  ; K
            inc hl
            ld e, (hl)                  ; J
            ld hl, LINEBUF
            ld b, 64
YjkLoop:    ld a, l
            and 0F8h                    ; Y = (i / 8) in bits 7-3
            ld c, a
            ld a, d
            and 07h
            or c
            ld (hl), a
            inc l
            ld a, d
            rrca
            rrca
            rrca
            and 07h
            or c
            ld (hl), a
            inc l
            ld a, e
            and 07h
            or c
            ld (hl), a
            inc l
            ld a, e
            rrca
            rrca
            rrca
            and 07h
            or c
            ld (hl), a
            inc l
            djnz YjkLoop
            ret

; A + BAND.
AddBand:    push hl
            ld hl, BAND
            add a, (hl)
            pop hl
            ret

; A (low nibble) in both nibbles.
Twice4:     ld c, a
            rlca
            rlca
            rlca
            rlca
            or c
            ret

; ---- sprites -----------------------------------------------------------------

; Sprite mode 1: patterns at 3800h, attributes at 1B00h.
Sprites1:   ld hl, 3800h
            call SpritePatterns
            ld hl, 1B00h
            call VramAt
            ld hl, Attributes1
            ld b, Attributes1End - Attributes1
            ld c, VDP_DATA
            otir
            ret

; Sprite mode 2: colours at HL, attributes at DE (HL + 200h), patterns at
; 3800h in GRAPHIC 3 and at F000h in the bitmap modes with their tables at
; 7400h/7600h or F800h/FA00h (the pattern table is below the colours).
Sprites2:   push de
            push hl
            ld a, h
            ld hl, 3800h
            cp 1Ch
            jr z, Sprites2Patterns
            ld hl, 7800h
            cp 0F8h
            jr c, Sprites2Patterns
            ld hl, 0F000h
Sprites2Patterns:
            call SpritePatterns
            pop hl
            call VramAt
            ld hl, Colours2
            ld b, Colours2End - Colours2
            ld c, VDP_DATA
            otir
            pop hl
            call VramAt
            ld hl, Attributes2
            ld b, Attributes2End - Attributes2
            ld c, VDP_DATA
            otir
            ret

SpritePatterns:
            call VramAt
            ld hl, Shapes
            ld b, ShapesEnd - Shapes
            ld c, VDP_DATA
            otir
            ret

; ---- data --------------------------------------------------------------------

CurrentR1:  equ 0C106h

; Register lists: register, value; 0FFh ends. Every list sets R#8 (64 KB
; VRAM, sprites on), R#9 (192 lines, 60 Hz), no scroll, no blink and R#25 0.
Common      macro
            db 8, 08h, 9, 00h, 10, 0, 11, 0, 13, 0, 14, 0, 15, 0
            db 18, 0, 23, 0, 25, 0, 26, 0, 27, 0
            endm

Text1Regs:  Common
            db 0, 00h, 1, 50h, 2, 00h, 4, 01h, 7, 0F4h
            db 0FFh
Text2Regs:  Common
            db 0, 04h, 1, 50h, 2, 03h, 3, 00h, 4, 02h, 7, 0F4h, 12, 00h
            db 0FFh
Graphic1Regs:
            Common
            db 0, 00h, 1, 42h, 2, 06h, 3, 80h, 4, 00h, 5, 36h, 6, 07h, 7, 05h
            db 0FFh
Graphic2Regs:
            Common
            db 0, 02h, 1, 42h, 2, 06h, 3, 0FFh, 4, 03h, 5, 36h, 6, 07h, 7, 05h
            db 0FFh
MulticolourRegs:
            Common
            db 0, 00h, 1, 4Ah, 2, 02h, 4, 00h, 5, 36h, 6, 07h, 7, 01h
            db 0FFh
Graphic3Regs:
            Common
            db 0, 04h, 1, 42h, 2, 06h, 3, 0FFh, 4, 03h, 5, 3Fh, 6, 07h, 7, 05h
            db 0FFh
Graphic4Regs:
            Common
            db 0, 06h, 1, 42h, 2, 1Fh, 5, 0EFh, 6, 0Fh, 7, 01h
            db 0FFh
Graphic5Regs:
            Common
            db 0, 08h, 1, 42h, 2, 1Fh, 5, 0EFh, 6, 0Fh, 7, 01h
            db 0FFh
Graphic6Regs:
            Common
            db 0, 0Ah, 1, 42h, 2, 1Fh, 5, 0F7h, 11, 01h, 6, 1Eh, 7, 01h
            db 0FFh
Graphic7Regs:
            Common
            db 0, 0Eh, 1, 42h, 2, 1Fh, 5, 0F7h, 11, 01h, 6, 1Eh, 7, 49h
            db 0FFh

Text1Name:  db "TEXT 1  40 columns", 0
Text2Name:  db "TEXT 2  80 columns", 0

; The sixteen colours (red and blue in the first byte, green in the second).
Palette:    db 00h, 0, 00h, 0, 11h, 6, 33h, 7, 17h, 1, 27h, 3, 51h, 1, 27h, 6
            db 71h, 1, 73h, 3, 61h, 6, 64h, 6, 11h, 4, 65h, 2, 55h, 5, 77h, 7

Graphic1Colours:
            db 0F1h, 0E1h, 0D1h, 0C1h, 0B1h, 0A1h, 091h, 081h
            db 071h, 061h, 051h, 041h, 031h, 021h, 0F4h, 0F6h
            db 01Fh, 02Fh, 03Fh, 04Fh, 05Fh, 06Fh, 07Fh, 08Fh
            db 09Fh, 0AFh, 0BFh, 0CFh, 0DFh, 0EFh, 0F8h, 0FCh

; Three 16 x 16 shapes: a ring, a diamond and a check board. Each is the
; left 8 columns of its 16 rows, then the right 8 columns.
Shapes:     db 07h, 1Fh, 3Ch, 70h, 60h, 0E0h, 0C0h, 0C0h
            db 0C0h, 0C0h, 0E0h, 60h, 70h, 3Ch, 1Fh, 07h
            db 0E0h, 0F8h, 3Ch, 0Eh, 06h, 07h, 03h, 03h
            db 03h, 03h, 07h, 06h, 0Eh, 3Ch, 0F8h, 0E0h
            db 01h, 03h, 07h, 0Fh, 1Fh, 3Fh, 7Fh, 0FFh
            db 0FFh, 7Fh, 3Fh, 1Fh, 0Fh, 07h, 03h, 01h
            db 80h, 0C0h, 0E0h, 0F0h, 0F8h, 0FCh, 0FEh, 0FFh
            db 0FFh, 0FEh, 0FCh, 0F8h, 0F0h, 0E0h, 0C0h, 80h
            db 0AAh, 55h, 0AAh, 55h, 0AAh, 55h, 0AAh, 55h
            db 0AAh, 55h, 0AAh, 55h, 0AAh, 55h, 0AAh, 55h
            db 0AAh, 55h, 0AAh, 55h, 0AAh, 55h, 0AAh, 55h
            db 0AAh, 55h, 0AAh, 55h, 0AAh, 55h, 0AAh, 55h
ShapesEnd:

; Sprite mode 1: y, x, pattern, colour; y 208 ends the list.
Attributes1:
            db 40, 40, 0, 8
            db 60, 100, 4, 10
            db 100, 180, 8, 6
            db 140, 220, 0, 13
            db 208
Attributes1End:

; Sprite mode 2: y, x, pattern, unused; y 216 ends the list.
Attributes2:
            db 30, 30, 0, 0
            db 80, 100, 4, 0
            db 86, 106, 4, 0
            db 130, 200, 8, 0
            db 216
Attributes2End:

; A colour per line for each sprite of Attributes2: sprite 0 a colour per
; line, sprite 1 red (8), sprite 2 light green (3) combined with it (CC),
; so their overlap shows 8 OR 3 = 11; sprite 3 white.
Colours2:   db 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 3
            db 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8
            db 43h, 43h, 43h, 43h, 43h, 43h, 43h, 43h
            db 43h, 43h, 43h, 43h, 43h, 43h, 43h, 43h
            db 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15
Colours2End:

; K and J (6 bits, two's complement) for each band of 16 lines: J -28, -14,
; 0, 14 across each group of four bands, K -20, 0, 20 from group to group.
JkTable:    db 44 & 63, -28 & 63, 44 & 63, -14 & 63, 44 & 63, 0, 44 & 63, 14
            db 0, -28 & 63, 0, -14 & 63, 0, 0, 0, 14
            db 20, -28 & 63, 20, -14 & 63, 20, 0, 20, 14

            ds 8000h - $, 0FFh
