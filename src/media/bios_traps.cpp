#include "media/bios_traps.h"

#include <cstdio>

// Placeholder until the disk and tape traps land.
void HandleBiosTrap(Z80State& state) {
  std::printf("Unknown BIOS trap called at PC=%04Xh\n", static_cast<unsigned>(state.pc.word - 2) & 0xFFFF);
}
