// Pixel addressing, logical operations and step costs shared by the command
// engine's start and step routines. Only the command engine includes this.
#pragma once
#include <cstdint>

#include "video/command_engine.h"
#include "video/vdp.h"

// Layout of one bitmap mode (5 to 8) as the command engine sees it.
struct CommandGeometry {
  int pixelsPerByte;
  int byteShift;  // log2 of pixelsPerByte: x to byte column
  int bitsPerPixel;
  int width;           // screen width in pixels; also the x overflow bit
  uint8_t colourMask;  // bits of one pixel
  int rowShift;        // log2 of the row length in bytes
  int yMask, xMask;
};

extern const CommandGeometry CommandGeometries[4];

inline bool CommandModeValid() { return vdp.screenMode >= 5 && vdp.screenMode <= 8; }
// Only valid while CommandModeValid().
inline const CommandGeometry& CurrentGeometry() { return CommandGeometries[vdp.screenMode - 5]; }

// VRAM offset of the byte holding pixel (x, y), before wrapping at the VRAM size.
inline uint32_t PixelByte(const CommandGeometry& g, int x, int y) {
  return (static_cast<uint32_t>(y & g.yMask) << g.rowShift) + (static_cast<uint32_t>(x & g.xMask) >> g.byteShift);
}

// Bit position of pixel x within its byte: the leftmost pixel is in the high bits.
inline int PixelShift(const CommandGeometry& g, int x) {
  const int last = g.pixelsPerByte - 1;
  return (last - (x & last)) * g.bitsPerPixel;
}

inline uint8_t ReadPixel(const CommandGeometry& g, int x, int y) {
  return (VramAt(PixelByte(g, x, y)) >> PixelShift(g, x)) & g.colourMask;
}

// One logical operation of colour c on the pixel at bit `shift` of byte b.
inline uint8_t ApplyLogicOp(uint8_t b, uint8_t c, int shift, uint8_t pixelMask, uint8_t op) {
  if (op & 8) {
    if (c == 0) return b;  // the transparent forms leave colour 0 alone
    op &= 7;
  }
  const uint8_t others = static_cast<uint8_t>(~(pixelMask << shift));
  const uint8_t placed = static_cast<uint8_t>(c << shift);
  switch (op) {
    case 0: return placed | (b & others);                                    // SET
    case 1: return b & (placed | others);                                    // AND
    case 2: return b | placed;                                               // OR
    case 3: return b ^ placed;                                               // XOR
    case 4: return (b & others) | static_cast<uint8_t>(~(placed | others));  // NOT
    default: return b;                                                       // NOP
  }
}

inline void WritePixel(const CommandGeometry& g, int x, int y, uint8_t colour, uint8_t op) {
  uint8_t& b = VramAt(PixelByte(g, x, y));
  b = ApplyLogicOp(b, colour & g.colourMask, PixelShift(g, x), g.colourMask, op);
}

// Rows of the cost table, by command family.
enum CostRow { CostHmmv, CostYmmm, CostHmmm, CostLmmv, CostLmmm, CostLine, CostSrch };

extern const int32_t CommandCosts[7][8];

// Units per step now: the display, sprite and PAL bits count at every step.
inline int32_t StepCost(CostRow row) {
  const uint8_t* r = vdp.registers;
  const int i = ((r[9] >> 1) & 1) * 4 + ((r[8] >> 1) & 1) * 2 + ((r[1] >> 6) & 1);
  return CommandCosts[row][i];
}

inline void SetRegisterPair(int low, int value) {
  vdp.registers[low] = static_cast<uint8_t>(value & 0xFF);
  vdp.registers[low + 1] = static_cast<uint8_t>((value >> 8) & 3);
}

// Ends the running command: no step routine, CE cleared.
inline void CommandFinish() {
  commandState.activeStep = nullptr;
  vdp.status[2] &= static_cast<uint8_t>(~StatusCE);
}

// Step routines of the commands that run over time, indexed by code - 6.
extern const CommandStep CommandSteps[10];
