#include "video/vdp.h"

#include <cstring>

#include "support/machine_config.h"
#include "video/command_engine.h"
#include "video/renderer.h"

VdpState vdp;
VdpHooks vdpHooks;

namespace {

// Per mode: the register bits that form each table base, and the
// must-be-one bits that decide the mirroring masks.
struct ScreenModeRow {
  uint8_t r2And, r3And, r4And, r5And;
  uint8_t r2One, r3One, r4One;
};

constexpr ScreenModeRow ScreenModeTable[14] = {
    {0x7F, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00},  // 0 TEXT 1
    {0x7F, 0xFF, 0x3F, 0xFF, 0x00, 0x00, 0x00},  // 1 GRAPHIC 1
    {0x7F, 0x80, 0x3C, 0xFF, 0x00, 0x7F, 0x03},  // 2 GRAPHIC 2
    {0x7F, 0x00, 0x3F, 0xFF, 0x00, 0x00, 0x00},  // 3 MULTICOLOUR
    {0x7F, 0x80, 0x3C, 0xFC, 0x00, 0x7F, 0x03},  // 4 GRAPHIC 3
    {0x60, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 5 GRAPHIC 4
    {0x60, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 6 GRAPHIC 5
    {0x20, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 7 GRAPHIC 6
    {0x20, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 8 GRAPHIC 7
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 9 never selected
    {0x20, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 10 never selected
    {0x20, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 11 never selected
    {0x20, 0x00, 0x00, 0xFC, 0x1F, 0x00, 0x00},  // 12 never selected
    {0x7C, 0xF8, 0x3F, 0x00, 0x03, 0x07, 0x00},  // 13 TEXT 2
};

struct Rgb {
  uint8_t red, green, blue;
};

constexpr Rgb DefaultPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x20, 0xC0, 0x20}, {0x60, 0xE0, 0x60},
    {0x20, 0x20, 0xE0}, {0x40, 0x60, 0xE0}, {0xA0, 0x20, 0x20}, {0x40, 0xC0, 0xE0},
    {0xE0, 0x20, 0x20}, {0xE0, 0x60, 0x60}, {0xC0, 0xC0, 0x20}, {0xC0, 0xC0, 0x80},
    {0x20, 0x80, 0x20}, {0xC0, 0x40, 0xA0}, {0xA0, 0xA0, 0xA0}, {0xE0, 0xE0, 0xE0},
};

// Mode number by key (R#1 AND 0x18) OR ((R#0 AND 0x0E) >> 1); -1: no mode.
int ModeOfKey(int key) {
  switch (key) {
    case 0x10: return 0;
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x08: return 3;
    case 0x02: return 4;
    case 0x03: return 5;
    case 0x04: return 6;
    case 0x05: return 7;
    case 0x07: return 8;
    case 0x12: return 13;
    default: return -1;
  }
}

// Table bases wrap inside VRAM, so a VRAM smaller than the registers can
// address mirrors instead of reaching past its end; a TMS9918 addresses 16 KB.
uint32_t InsideVram(uint32_t offset) { return offset & (VdpIsTms9918() ? 0x3FFF : vdp.vramSize - 1); }

void ComputeNameTable() {
  const ScreenModeRow& row = ScreenModeTable[vdp.screenMode];
  const int shift = vdp.screenMode == 7 || vdp.screenMode == 8 ? 11 : 10;
  const uint32_t r2 = vdp.registers[2];
  vdp.nameTable = InsideVram((r2 & row.r2And) << shift);
  vdp.nameMask = ~(((~r2 & 0xFF) & row.r2One) << shift);
}

void ComputeColourTable() {
  const ScreenModeRow& row = ScreenModeTable[vdp.screenMode];
  const uint32_t r3 = vdp.registers[3];
  vdp.colourTable = InsideVram((r3 & row.r3And) * 64 + vdp.registers[10] * 16384u);
  vdp.colourMask = ~(((~r3 & 0xFF) & row.r3One) * 64);
}

void ComputePatternTable() {
  const ScreenModeRow& row = ScreenModeTable[vdp.screenMode];
  const uint32_t r4 = vdp.registers[4];
  vdp.patternTable = InsideVram((r4 & row.r4And) * 2048);
  vdp.patternMask = ~(((~r4 & 0xFF) & row.r4One) * 2048);
}

void ComputeSpriteAttributes() {
  const ScreenModeRow& row = ScreenModeTable[vdp.screenMode];
  vdp.spriteAttributes = InsideVram((vdp.registers[5] & row.r5And) * 128u + vdp.registers[11] * 32768u);
}

void ComputeSpritePatterns() { vdp.spritePatterns = InsideVram(vdp.registers[6] * 2048u); }

}  // namespace

void VdpRecomputeTables() {
  // A TMS9918 has M1-M3 only: the V9938's M4 and M5 count for nothing.
  const uint8_t modeBits = VdpIsTms9918() ? 0x02 : 0x0E;
  const int key = (vdp.registers[1] & 0x18) | ((vdp.registers[0] & modeBits) >> 1);
  const int mode = ModeOfKey(key);
  if (mode >= 0) vdp.screenMode = static_cast<uint8_t>(mode);
  ComputeNameTable();
  ComputeColourTable();
  ComputePatternTable();
  ComputeSpriteAttributes();
  ComputeSpritePatterns();
  VdpRederiveLineTiming();
}

void VdpWriteRegister(int reg, uint8_t value) {
  reg &= 63;
  uint8_t* r = vdp.registers;
  switch (reg) {
    case 0:
      if ((vdp.status[1] & 0x01) && !(value & 0x10)) {
        vdp.status[1] &= 0xFE;
        vdp.interruptSources &= ~0x02;
        VdpUpdateInterruptLine();
      }
      if (value != r[0]) {
        r[0] = value;
        VdpRecomputeTables();
      }
      break;
    case 1:
      if (vdp.status[0] & 0x80) {
        vdp.interruptSources = static_cast<uint8_t>((vdp.interruptSources & ~0x01) | ((value >> 5) & 1));
        VdpUpdateInterruptLine();
      }
      if (value != r[1]) {
        r[1] = value;
        VdpRecomputeTables();
      }
      break;
    case 2:
      r[2] = value;
      ComputeNameTable();
      break;
    case 3:
      r[3] = value;
      ComputeColourTable();
      break;
    case 4:
      r[4] = value;
      ComputePatternTable();
      break;
    case 5:
      r[5] = value;
      ComputeSpriteAttributes();
      break;
    case 6:
      value &= 0x3F;
      r[6] = value;
      ComputeSpritePatterns();
      break;
    case 7:
      vdp.foregroundColour = value >> 4;
      vdp.backgroundColour = value & 0x0F;
      break;
    case 9:
      r[9] = value;
      VdpRederiveLineTiming();
      break;
    case 10:
      value &= 0x07;
      r[10] = value;
      ComputeColourTable();
      break;
    case 11:
      value &= 0x03;
      r[11] = value;
      ComputeSpriteAttributes();
      break;
    case 14:
      value &= static_cast<uint8_t>((vdp.vramSize >> 14) - 1);
      vdp.accessPage = value * 16384u;
      break;
    case 15: value &= 0x0F; break;
    case 16:
      value &= 0x0F;
      vdp.paletteLatchEmpty = 1;
      break;
    case 17: value &= 0xBF; break;
    case 25:
      r[25] = value;
      VdpRecomputeTables();
      break;
    case 44: CommandWriteColour(value); break;
    case 46: CommandStart(value); break;
    default: break;
  }
  r[reg] = value;
}

uint8_t VdpReadSelectedStatus() {
  const int n = VdpIsTms9918() ? 0 : vdp.registers[15] & 0x0F;
  const uint8_t result = vdp.status[n];
  // Reading S#0 or S#1 clears its flags and interrupt source; the output is
  // only driven again when a source was set (a polling loop reads S#0 often).
  if (n == 0) {
    vdp.status[0] = result & 0x5F;
    if (vdp.interruptSources & 0x01) {
      vdp.interruptSources &= ~0x01;
      VdpUpdateInterruptLine();
    }
  } else if (n == 1) {
    vdp.status[1] = result & 0xFE;
    if (vdp.interruptSources & 0x02) {
      vdp.interruptSources &= ~0x02;
      VdpUpdateInterruptLine();
    }
  } else if (n == 7) {
    const uint8_t colour = CommandReadColour();
    vdp.status[7] = colour;
    vdp.registers[44] = colour;
  }
  return result;
}

void VdpReset() {
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = DefaultPalette[i];
    vdp.palette[i] = (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
    SetPaletteEntry(i, c.red, c.green, c.blue);
  }

  std::memset(vdp.registers, 0, sizeof vdp.registers);
  vdp.registers[1] = 0x10;
  vdp.registers[2] = vdp.registers[3] = vdp.registers[4] = vdp.registers[5] = 0xFF;

  std::memset(vdp.status, 0, sizeof vdp.status);
  vdp.status[0] = 0x9F;
  vdp.status[2] = 0x6C;
  if (machineConfig.model == ModelMsx2Plus) vdp.status[1] |= 0x04;  // V9958

  vdp.accessPage = 0;
  vdp.accessAddress = 0;
  vdp.accessIsWrite = 0;
  vdp.readAhead = 0xFF;
  vdp.controlLatch = 0;
  vdp.controlLatchEmpty = 1;
  vdp.paletteLatch = 0;
  vdp.paletteLatchEmpty = 1;

  vdp.interruptSources = 0;
  VdpUpdateInterruptLine();

  vdp.nameTable = vdp.colourTable = vdp.patternTable = vdp.spriteAttributes = vdp.spritePatterns = 0;
  vdp.nameMask = vdp.colourMask = vdp.patternMask = 0xFFFFFFFFu;
  vdp.screenMode = 0;

  vdp.foregroundColour = vdp.backgroundColour = 0;
  vdp.blinkForeground = vdp.blinkBackground = 0;
  vdp.scanLine = 0;
  VdpRederiveLineTiming();
  VdpTimingReset();
}
