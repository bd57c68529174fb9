// A text dump of the machine as it stands, for end-to-end tests that check
// what a program left behind.
#pragma once

// Writes one "name value" line per item: the model, every processor
// register, the VDP's mode, registers, status, table bases and VRAM, the
// slot selection, the mapper segments and cartridge banks, the keyboard
// rows, the command engine, the PSG, SCC and FM registers and the 64 KB the
// processor sees.
// False (after a message) when the file cannot be written.
bool WriteMachineDump(const char* fileName);
