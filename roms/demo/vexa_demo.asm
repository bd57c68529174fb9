; Vexa demo cartridge: a 16 KB ROM for MSX, MSX2 and MSX2+.
;
; A title in SCREEN 1 (text with coloured character groups), then after three
; seconds or a press of trigger A a play field in SCREEN 2 (every cell its own
; pattern). In both a sprite follows the joystick in port A. A tune plays all
; the time: the melody on PSG channel A and, an octave lower, on SCC channel 1,
; the bass on SCC channel 0 and a hi-hat on PSG noise through channel C.
;
; The program drives the hardware directly: the VDP through ports 0x98 and
; 0x99, the PSG through 0xA0, 0xA1 and 0xA2, the slot register through 0xA8,
; and the SCC at 0x9800 after bank 0x3F is selected at 0x9000, as on a Konami
; SCC cartridge. Interrupts stay off: the frame flag of VDP status 0 paces it.

VDP_DATA:   equ 0x98
VDP_CTRL:   equ 0x99
PSG_ADDR:   equ 0xA0
PSG_WRITE:  equ 0xA1
PSG_READ:   equ 0xA2
PPI_SLOTS:  equ 0xA8
CGTABL:     equ 0x0004          ; BIOS: address of the character font
SCC_BANK:   equ 0x9000
SCC_WAVE:   equ 0x9800
SCC_PERIOD: equ 0x9880
SCC_VOLUME: equ 0x988A
SCC_ENABLE: equ 0x988F

NAMES:      equ 0x1800          ; both modes use the same table addresses
COLOURS:    equ 0x2000
PATTERNS:   equ 0x0000
SPRITE_ATTR: equ 0x1B00
SPRITE_PAT: equ 0x3800

TITLE_FRAMES: equ 180
STEP_FRAMES: equ 8
TUNE_STEPS: equ 32

; Variables in page 3 RAM.
frame:      equ 0xE000          ; frame counter, 16 bits
mode:       equ 0xE002          ; 1: title in SCREEN 1, 2: play field
sprite_x:   equ 0xE003
sprite_y:   equ 0xE004
step:       equ 0xE005          ; tune step 0..31
step_frame: equ 0xE006          ; frames into the step
melody_vol: equ 0xE007

        org 0x4000
        db "AB"
        dw start
        dw 0, 0, 0, 0, 0, 0

start:
        di
        ld sp, 0xF380
        ; Show this slot in 0x8000-0xBFFF too, where the SCC answers.
        in a, (PPI_SLOTS)
        ld b, a
        and 0x0C
        add a, a
        add a, a
        ld c, a
        ld a, b
        and 0xCF
        or c
        out (PPI_SLOTS), a
        ld a, 0x3F
        ld (SCC_BANK), a

        xor a
        ld (frame), a
        ld (frame + 1), a
        ld (step), a
        ld (step_frame), a
        ld a, 120
        ld (sprite_x), a
        ld a, 96
        ld (sprite_y), a

        call sound_init
        call screen1
        call start_step

main_loop:
        call wait_frame
        call tune_tick
        call move_sprite
        call put_sprite
        ld hl, (frame)
        inc hl
        ld (frame), hl
        ld a, (mode)
        cp 2
        jr z, main_loop
        ; On the title: go on after TITLE_FRAMES or at trigger A.
        call read_stick
        bit 4, a
        jr z, main_loop_to_field
        ld hl, (frame)
        ld de, TITLE_FRAMES
        or a
        sbc hl, de
        jr c, main_loop
main_loop_to_field:
        call screen2
        jr main_loop

; ---- VDP -----------------------------------------------------------------

; Waits until the VDP sets its frame flag (bit 7 of status 0); the read clears it.
wait_frame:
        in a, (VDP_CTRL)
        rlca
        jr nc, wait_frame
        ret

; Writes A to VDP register B.
set_register:
        out (VDP_CTRL), a
        ld a, b
        or 0x80
        out (VDP_CTRL), a
        ret

; Points the VDP at HL for writing.
vram_write_at:
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        and 0x3F
        or 0x40
        out (VDP_CTRL), a
        ret

; Fills BC bytes of VRAM from HL with E.
vram_fill:
        call vram_write_at
vram_fill_loop:
        ld a, e
        out (VDP_DATA), a
        dec bc
        ld a, b
        or c
        jr nz, vram_fill_loop
        ret

; Copies BC bytes from memory at DE to VRAM at HL.
vram_copy:
        call vram_write_at
vram_copy_loop:
        ld a, (de)
        out (VDP_DATA), a
        inc de
        dec bc
        ld a, b
        or c
        jr nz, vram_copy_loop
        ret

; Loads the register values of a mode from the 8-byte table at HL.
load_registers:
        ld b, 0
load_registers_loop:
        ld a, (hl)
        call set_register
        inc hl
        inc b
        ld a, b
        cp 8
        jr nz, load_registers_loop
        ret

; Writes the zero-terminated text at DE to VRAM at HL.
vram_text:
        call vram_write_at
vram_text_loop:
        ld a, (de)
        or a
        ret z
        out (VDP_DATA), a
        inc de
        jr vram_text_loop

; Blank screen while the tables are rebuilt.
display_off:
        ld a, 0x82
        ld b, 1
        jp set_register

; The sprite pattern and the sprite list, common to both modes.
sprite_setup:
        ld hl, SPRITE_PAT
        ld de, ship
        ld bc, 32
        call vram_copy
        ld hl, SPRITE_ATTR + 4
        ld bc, 1
        ld e, 0xD0              ; ends the sprite list after sprite 0
        jp vram_fill

; SCREEN 1: 32 x 24 characters of the BIOS font in colour groups.
screen1:
        call display_off
        ld a, 1
        ld (mode), a
        ld hl, (CGTABL)
        ex de, hl
        ld hl, PATTERNS
        ld bc, 2048
        call vram_copy
        ld hl, COLOURS
        ld bc, 32
        ld e, 0xF4              ; white on dark blue
        call vram_fill
        ld hl, COLOURS + 8      ; upper-case letters, groups 8 to 11: yellow
        ld bc, 4
        ld e, 0xA4
        call vram_fill
        ld hl, COLOURS + 6      ; digits: cyan
        ld bc, 2
        ld e, 0x74
        call vram_fill
        ld hl, NAMES
        ld bc, 768
        ld e, ' '
        call vram_fill
        ld hl, title_texts
screen1_text:
        ld e, (hl)              ; DE = VRAM address, 0 ends the table
        inc hl
        ld d, (hl)
        inc hl
        ld a, d
        or e
        jr z, screen1_done
        ld c, (hl)              ; BC = the text
        inc hl
        ld b, (hl)
        inc hl
        push hl
        ex de, hl
        ld d, b
        ld e, c
        call vram_text
        pop hl
        jr screen1_text
screen1_done:
        call sprite_setup
        ld hl, screen1_registers
        jp load_registers

; SCREEN 2: each third has 256 patterns of its own, so every cell is drawn
; alone. The field is rows of dots in bands of colour, with two lines of text.
screen2:
        call display_off
        ld a, 2
        ld (mode), a
        ld hl, NAMES            ; cell names 0..255 in each third
        call vram_write_at
        ld c, 3
screen2_names:
        xor a
screen2_name:
        out (VDP_DATA), a
        inc a
        jr nz, screen2_name
        dec c
        jr nz, screen2_names
        ld hl, PATTERNS         ; 768 cells of the dot pattern
        call vram_write_at
        ld c, 0                 ; 768 = 3 x 256 cells
        ld b, 3
screen2_cells:
        ld de, dot
        push bc
        ld b, 8
screen2_rows:
        ld a, (de)
        out (VDP_DATA), a
        inc de
        djnz screen2_rows
        pop bc
        dec c
        jr nz, screen2_cells
        djnz screen2_cells
        ld hl, COLOURS          ; colour bands, one per character row
        call vram_write_at
        ld d, 0                 ; character row 0..23
screen2_band:
        ld a, d
        and 7
        add a, a
        ld hl, band_colours
        add a, l
        ld l, a
        jr nc, screen2_no_carry
        inc h
screen2_no_carry:
        ld a, (hl)              ; two colours per band, alternating lines
        inc hl
        ld e, (hl)
        ld b, 32                ; 32 cells of 8 lines
screen2_band_cell:
        ld c, 4
screen2_band_line:
        out (VDP_DATA), a
        push af
        ld a, e
        out (VDP_DATA), a
        pop af
        dec c
        jr nz, screen2_band_line
        djnz screen2_band_cell
        inc d
        ld a, d
        cp 24
        jr nz, screen2_band
        ld hl, field_texts
screen2_text:
        ld a, (hl)              ; row, column, then the text
        cp 0xFF
        jr z, screen2_done
        ld d, a
        inc hl
        ld e, (hl)
        inc hl
        call field_text
        jr screen2_text
screen2_done:
        call sprite_setup
        ld hl, screen2_registers
        jp load_registers

; Draws the zero-terminated text at HL at character row D, column E of the
; play field: each letter's font glyph goes into its cell's pattern, in white
; on black. Returns HL past the text.
field_text:
        ld a, (hl)
        inc hl
        or a
        ret z
        push hl
        push de
        ; Glyph address: font + 8 x character.
        ld l, a
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        ld bc, (CGTABL)
        add hl, bc
        push hl
        ; Cell pattern address: third x 2048 + (row AND 7) x 256 + column x 8,
        ; which is row x 256 + column x 8.
        ld a, e
        add a, a
        add a, a
        add a, a
        ld l, a
        ld h, d
        pop de                  ; DE = glyph
        push hl
        ld bc, 8
        call vram_copy
        pop hl
        ld bc, COLOURS
        add hl, bc
        ld bc, 8
        ld e, 0xF1
        call vram_fill
        pop de
        pop hl
        inc e
        jr field_text

; ---- Joystick and sprite -------------------------------------------------

; Returns the joystick of port A in A: bits 0-3 up, down, left, right,
; bit 4 trigger A, bit 5 trigger B; a bit is 0 while pressed.
read_stick:
        ld a, 15
        out (PSG_ADDR), a
        in a, (PSG_READ)
        and 0xBF                ; port A
        out (PSG_WRITE), a
        ld a, 14
        out (PSG_ADDR), a
        in a, (PSG_READ)
        ret

move_sprite:
        call read_stick
        ld c, a
        ld hl, sprite_y
        bit 0, c
        jr nz, move_sprite_not_up
        ld a, (hl)
        cp 2
        jr c, move_sprite_not_up
        sub 2
        ld (hl), a
move_sprite_not_up:
        bit 1, c
        jr nz, move_sprite_not_down
        ld a, (hl)
        cp 174
        jr nc, move_sprite_not_down
        add a, 2
        ld (hl), a
move_sprite_not_down:
        ld hl, sprite_x
        bit 2, c
        jr nz, move_sprite_not_left
        ld a, (hl)
        cp 2
        jr c, move_sprite_not_left
        sub 2
        ld (hl), a
move_sprite_not_left:
        bit 3, c
        ret nz
        ld a, (hl)
        cp 238
        ret nc
        add a, 2
        ld (hl), a
        ret

put_sprite:
        ld hl, SPRITE_ATTR
        call vram_write_at
        ld a, (sprite_y)
        out (VDP_DATA), a
        ld a, (sprite_x)
        out (VDP_DATA), a
        xor a
        out (VDP_DATA), a       ; pattern 0
        ld a, (mode)
        cp 1
        ld a, 11                ; light yellow on the title
        jr z, put_sprite_colour
        ld a, 15                ; white on the field
put_sprite_colour:
        out (VDP_DATA), a
        ret

; ---- Sound ---------------------------------------------------------------

; Writes A to PSG register B.
psg_write:
        push af
        ld a, b
        out (PSG_ADDR), a
        pop af
        out (PSG_WRITE), a
        ret

sound_init:
        xor a                   ; all three channels silent
        ld b, 8
        call psg_write
        ld b, 9
        call psg_write
        ld b, 10
        call psg_write
        ld a, 6                 ; noise period
        ld b, 6
        call psg_write
        ld a, 0x9E              ; tone A and noise C on; port A in, port B out
        ld b, 7
        call psg_write
        ld hl, SCC_WAVE         ; channel 0: sawtooth, channel 1: triangle
        ld de, scc_waves
        ld b, 64
sound_init_wave:
        ld a, (de)
        ld (hl), a
        inc hl
        inc de
        djnz sound_init_wave
        ld a, 13
        ld (SCC_VOLUME), a      ; bass
        ld a, 11
        ld (SCC_VOLUME + 1), a  ; melody, an octave down
        xor a
        ld (SCC_VOLUME + 2), a
        ld (SCC_VOLUME + 3), a
        ld (SCC_VOLUME + 4), a
        ld a, 0x03
        ld (SCC_ENABLE), a
        ret

; Once per frame: the melody's volume falls, the hi-hat is cut short, and a
; new step starts every STEP_FRAMES frames.
tune_tick:
        ld a, (step_frame)
        inc a
        ld (step_frame), a
        cp 2
        jr nz, tune_tick_hat_on
        xor a
        ld b, 10
        call psg_write          ; hi-hat off after two frames
tune_tick_hat_on:
        ld a, (step_frame)
        and 1
        jr nz, tune_tick_no_decay
        ld a, (melody_vol)
        cp 5
        jr c, tune_tick_no_decay
        dec a
        ld (melody_vol), a
        ld b, 8
        call psg_write
tune_tick_no_decay:
        ld a, (step_frame)
        cp STEP_FRAMES
        ret nz
        xor a
        ld (step_frame), a
        ld a, (step)
        inc a
        and TUNE_STEPS - 1
        ld (step), a
        ; fall through

; Starts the notes of the current step.
start_step:
        ld a, (step)
        ld e, a
        ld d, 0
        ld hl, melody
        add hl, de
        ld a, (hl)
        or a
        jr z, start_step_rest
        push af
        call psg_period         ; HL = PSG period
        ld a, l
        ld b, 0
        call psg_write
        ld a, h
        ld b, 1
        call psg_write
        ld a, 13
        ld (melody_vol), a
        ld b, 8
        call psg_write
        pop af
        sub 12                  ; an octave down on the SCC
        call scc_period
        ld (SCC_PERIOD + 2), hl
        ld a, 11
        ld (SCC_VOLUME + 1), a
        jr start_step_bass
start_step_rest:
        xor a
        ld (melody_vol), a
        ld b, 8
        call psg_write
        ld (SCC_VOLUME + 1), a
start_step_bass:
        ld a, (step)
        rrca
        rrca                    ; a bass note every four steps
        and 7
        ld e, a
        ld d, 0
        ld hl, bass
        add hl, de
        ld a, (hl)
        call scc_period
        ld (SCC_PERIOD), hl
        ld a, (step)            ; hi-hat on every other step
        and 1
        ret nz
        ld a, 8
        ld b, 10
        jp psg_write

; HL = PSG period of note A (1..60).
psg_period:
        ld hl, psg_periods - 2
        jr period_lookup
; HL = SCC period of note A (1..60).
scc_period:
        ld hl, scc_periods - 2
period_lookup:
        add a, a
        ld e, a
        ld d, 0
        add hl, de
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ret

; ---- Data ----------------------------------------------------------------

; Registers 0-7 of each mode: the tables at NAMES, COLOURS, PATTERNS,
; SPRITE_ATTR and SPRITE_PAT, display on, 16 x 16 sprites, no interrupts.
screen1_registers:
        db 0x00, 0xC2, NAMES / 0x400, COLOURS / 0x40, PATTERNS / 0x800
        db SPRITE_ATTR / 0x80, SPRITE_PAT / 0x800, 0xF4
screen2_registers:
        db 0x02, 0xC2, NAMES / 0x400, 0xFF, 0x03
        db SPRITE_ATTR / 0x80, SPRITE_PAT / 0x800, 0x01

title_texts:
        dw NAMES + 4 * 32 + 14, text_vexa
        dw NAMES + 6 * 32 + 8, text_models
        dw NAMES + 11 * 32 + 5, text_demo1
        dw NAMES + 12 * 32 + 5, text_demo2
        dw NAMES + 16 * 32 + 4, text_stick
        dw NAMES + 20 * 32 + 7, text_press
        dw 0
text_vexa:      db "VEXA", 0
text_models:    db "MSX  MSX2  MSX2+", 0
text_demo1:     db "A demo cartridge with a", 0
text_demo2:     db "tune on the PSG and SCC", 0
text_stick:     db "Move the ship: joystick A", 0
text_press:     db "Trigger A: play field", 0

field_texts:
        db 1, 11, "VEXA DEMO", 0
        db 22, 4, "SCREEN 2  PSG + SCC  2026", 0
        db 0xFF

; Two-colour bands of the play field, foreground and background per line pair.
band_colours:
        db 0x81, 0x61, 0xA1, 0xB1, 0x31, 0x21, 0x71, 0x51
        db 0x41, 0xD1, 0xD1, 0x91, 0xF1, 0xE1, 0x51, 0x41

dot:    db 0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00

; A 16 x 16 ship: the left column of 16 lines, then the right one.
ship:
        db 0x01, 0x03, 0x03, 0x07, 0x07, 0x0F, 0x1F, 0x3F
        db 0x7F, 0xFF, 0xFF, 0xF7, 0xE3, 0xC1, 0x80, 0x00
        db 0x80, 0xC0, 0xC0, 0xE0, 0xE0, 0xF0, 0xF8, 0xFC
        db 0xFE, 0xFF, 0xFF, 0xEF, 0xC7, 0x83, 0x01, 0x00

; SCC channel 0 (bass): a sawtooth. Channel 1 (melody): a triangle.
scc_waves:
        db 0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8
        db 0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8
        db 0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38
        db 0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78
        db 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70
        db 0x7F, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10
        db 0x00, 0xF0, 0xE0, 0xD0, 0xC0, 0xB0, 0xA0, 0x90
        db 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0

; The tune: 32 steps of the melody, a bass note per four steps.
melody:
        db N_E5, N_G5, N_C6, N_G5, N_A5, N_G5, N_E5, N_D5
        db N_C5, N_D5, N_E5, N_G5, N_E5, N_D5, N_C5, 0
        db N_F5, N_A5, N_C6, N_A5, N_G5, N_E5, N_D5, N_C5
        db N_D5, N_E5, N_F5, N_D5, N_C5, 0, N_G4, 0
bass:
        db N_C3, N_A2, N_F2, N_G2, N_F2, N_C3, N_G2, N_C3

        include "notes.inc"

        ds 0x8000 - $, 0xFF
