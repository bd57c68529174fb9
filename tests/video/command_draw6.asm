; The command test picture in mode 6 (GRAPHIC 5): 512 pixels of 2 bits.
R0VAL:      equ 08h
XS:         equ 2
FILLMUL:    equ 55h
COL1:       equ 1
COL2:       equ 2
COL3:       equ 3
            include "command_draw.inc"
