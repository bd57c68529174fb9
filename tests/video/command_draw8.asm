; The command test picture in mode 8 (GRAPHIC 7): 256 pixels of 8 bits,
; colours as green-red-blue 3-3-2.
R0VAL:      equ 0Eh
XS:         equ 1
FILLMUL:    equ 1
COL1:       equ 1Ch
COL2:       equ 0E0h
COL3:       equ 03h
            include "command_draw.inc"
