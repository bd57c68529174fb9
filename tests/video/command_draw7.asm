; The command test picture in mode 7 (GRAPHIC 6): 512 pixels of 4 bits.
R0VAL:      equ 0Ah
XS:         equ 2
FILLMUL:    equ 11h
COL1:       equ 1
COL2:       equ 2
COL3:       equ 4
            include "command_draw.inc"
