#include "machine/config.h"
#include "machine/user_input.h"
#include "video/vdp.h"

// Placeholder scanline handler: half-line slices, one poll per frame, and the
// quit request honoured once per frame. The VDP work replaces it.
uint16_t VdpScanline(Z80State& state) {
  static int halfLines;
  state.sliceLength = machineConfig.cyclesPerLine / 2;
  if (++halfLines >= 2 * 262) {
    halfLines = 0;
    PollInput();
    if (quitRequested) return RequestQuit;
  }
  return state.pendingInterrupt;
}

void CheckSpriteCollision() {}
