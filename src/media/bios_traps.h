// The trap opcode ED FE: BIOS and disk ROM entries served from image files.
#pragma once
#include "cpu/z80.h"

void HandleBiosTrap(Z80State& state);
