// The VDP: registers, status, palette, VRAM, screen modes and table bases.
#pragma once
#include <cstdint>

#include "cpu/z80.h"
#include "support/machine_config.h"

struct VdpState {
  uint8_t registers[64];
  uint8_t status[16];
  uint32_t palette[16];  // 0x00RRGGBB
  uint8_t* vram;
  uint32_t vramSize;       // bytes, a power of two
  uint32_t accessPage;     // offset of the 16 KB page selected by R#14
  uint16_t accessAddress;  // 14 bits used
  uint8_t accessIsWrite;
  uint8_t readAhead;
  uint8_t controlLatch;
  uint8_t controlLatchEmpty;
  uint8_t paletteLatch;
  uint8_t paletteLatchEmpty;
  uint8_t screenMode;
  uint32_t nameTable, colourTable, patternTable, spriteAttributes, spritePatterns;  // offsets
  uint32_t nameMask, colourMask, patternMask;
  uint8_t foregroundColour, backgroundColour;
  uint8_t blinkForeground, blinkBackground;
  int scanLine;
  uint8_t interruptSources;
};

extern VdpState vdp;

// The MSX model has a TMS9918-class chip: eight registers, one status
// register, no palette, no command engine and 16 KB of VRAM addressing.
inline bool VdpIsTms9918() { return machineConfig.model == ModelMsx; }

// Module state of the scanline handler.
struct VdpTimingState {
  bool displayActive;       // set from the frame start to the end of the active display
  int updateCountdown;      // frames left until the next rendered and shown frame
  uint8_t blinkCounter;     // frames left in the current text-2 blink phase
  uint8_t blinkPhase;       // 0 or 1
  uint8_t autofireCounter;  // 0-7
};

extern VdpTimingState vdpTiming;

// A VRAM byte at any offset: offsets wrap inside VRAM, whatever its size.
inline uint8_t& VramAt(uint32_t offset) { return vdp.vram[offset & (vdp.vramSize - 1)]; }

// How the VDP reaches the rest of the machine. The machine installs them at
// start-up; an empty hook is skipped (a VDP tested on its own).
struct VdpHooks {
  // The interrupt output, told whether a source in interruptSources is set
  // each time it is recomputed: the machine wires it to the processor's
  // interrupt line, which other devices may hold as well.
  void (*interruptLine)(bool requested);
  // A finished picture is in frameBuffer (every framesPerUpdate frames).
  void (*frameFinished)();
  // Once per frame, at line 192: the host's input is read. True when the
  // user has asked to quit.
  bool (*pollInput)();
};
extern VdpHooks vdpHooks;

// The ports: 0x98 data, 0x99 control and status, 0x9A palette, 0x9B
// indirect register writes (the data write and the status read are inline,
// below).
uint8_t VdpDataRead();
void VdpControlWrite(uint8_t value);
void VdpPaletteWrite(uint8_t value);
void VdpIndirectWrite(uint8_t value);

void VdpWriteRegister(int reg, uint8_t value);

// The rare parts of the data write and the status read, out of line: a
// write while the port is set up for reading, an access address that has
// wrapped to 0, and every status read but the one of a polling loop.
void VdpDataWriteAfterRead(uint8_t value);
void VdpAccessWrapped();
uint8_t VdpReadSelectedStatus();

// Inline, for the port map: programs write VRAM through the data port and
// poll S#0 more than they touch any other port.
inline void VdpDataWrite(uint8_t value) {
  vdp.controlLatchEmpty = 1;
  if (!vdp.accessIsWrite) return VdpDataWriteAfterRead(value);
  const uint16_t address = vdp.accessAddress;
  VramAt(vdp.accessPage + address) = value;
  vdp.readAhead = value;
  vdp.accessAddress = (address + 1) & 0x3FFF;
  if (vdp.accessAddress == 0) VdpAccessWrapped();
}

// S#0 without a frame interrupt to clear, the read of a polling loop, is
// answered here; the rest goes to VdpReadSelectedStatus.
inline uint8_t VdpReadStatus() {
  if ((vdp.interruptSources & 0x01) || ((vdp.registers[15] & 0x0F) != 0 && !VdpIsTms9918()))
    return VdpReadSelectedStatus();
  const uint8_t result = vdp.status[0];
  vdp.status[0] = result & 0x5F;  // reading clears the frame and collision flags
  return result;
}

inline uint8_t VdpControlRead() {
  vdp.controlLatchEmpty = 1;
  return VdpReadStatus();
}

void VdpRecomputeTables();
void VdpReset();
// Drives the interrupt output from interruptSources.
inline void VdpUpdateInterruptLine() {
  if (vdpHooks.interruptLine) vdpHooks.interruptLine(vdp.interruptSources != 0);
}
// The scanline handler's start values (called by VdpReset).
void VdpTimingReset();
// Works out the scanline handler's lines and lengths again from R#9 and the
// screen mode: called wherever either changes.
void VdpRederiveLineTiming();
// Scanline handler called at every slice end: sets state.sliceLength and
// returns the request value, RequestMaskable exactly while a source in
// interruptSources is set. The caller drives the interrupt output from it,
// except on RequestQuit, where the output stays as it was: the machine's
// slice end drives the processor's line so, without a hook call.
uint16_t VdpScanlineUndriven(Z80State& state);
// The same, driving the interrupt output through the hook.
inline uint16_t VdpScanline(Z80State& state) {
  const uint16_t request = VdpScanlineUndriven(state);
  if (request != RequestQuit) VdpUpdateInterruptLine();
  return request;
}
void CheckSpriteCollision();
