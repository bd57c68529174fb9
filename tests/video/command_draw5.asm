; The command test picture in mode 5 (GRAPHIC 4): 256 pixels of 4 bits.
R0VAL:      equ 06h
XS:         equ 1
FILLMUL:    equ 11h
COL1:       equ 1
COL2:       equ 2
COL3:       equ 4
            include "command_draw.inc"
