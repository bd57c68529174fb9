// The VDP's port protocol: the data port with its read-ahead and access
// address, the two-byte control port, the palette port and indirect register
// writes.
#include <cstdint>

#include "video/renderer.h"
#include "video/vdp.h"

namespace {

// In GRAPHIC 3 and the bitmap modes, an access address that has just wrapped
// to 0 moves R#14 on to the next 16 KB page.
void AdvancePageOnWrap() {
  if (vdp.accessAddress != 0 || vdp.screenMode < 4) return;
  const uint32_t pages = vdp.vramSize >> 14;
  vdp.registers[14] = static_cast<uint8_t>((vdp.registers[14] + 1) & (pages - 1));
  vdp.accessPage = vdp.registers[14] * 16384u;
}

void StepAddress() { vdp.accessAddress = (vdp.accessAddress + 1) & 0x3FFF; }

void AdvanceAccess() {
  StepAddress();
  AdvancePageOnWrap();
}

uint8_t& AccessByte() { return VramAt(vdp.accessPage + vdp.accessAddress); }

}  // namespace

uint8_t VdpDataRead() {
  vdp.controlLatchEmpty = 1;
  const uint8_t result = vdp.readAhead;
  vdp.readAhead = AccessByte();
  AdvanceAccess();
  return result;
}

// Set up for reading: the write lands one byte further on.
void VdpDataWriteAfterRead(uint8_t value) {
  vdp.readAhead = AccessByte();
  StepAddress();
  AccessByte() = value;
  AdvancePageOnWrap();
}

void VdpAccessWrapped() { AdvancePageOnWrap(); }

void VdpControlWrite(uint8_t value) {
  if (vdp.controlLatchEmpty) {
    vdp.controlLatch = value;
    vdp.controlLatchEmpty = 0;
    return;
  }
  vdp.controlLatchEmpty = 1;
  switch (value & 0xC0) {
    case 0x00:
    case 0x40:
      vdp.accessAddress = (vdp.controlLatch + value * 256) & 0x3FFF;
      vdp.accessIsWrite = (value & 0x40) ? 1 : 0;
      if (!vdp.accessIsWrite) {
        vdp.readAhead = AccessByte();
        AdvanceAccess();
      }
      break;
    case 0x80:
      if (VdpIsTms9918()) {
        // Eight registers: "register 15" is R#7. R#0 keeps M3 and the
        // external video bit; the V9938's bits there do not exist.
        const int reg = value & 0x07;
        VdpWriteRegister(reg, reg == 0 ? vdp.controlLatch & 0x03 : vdp.controlLatch);
      } else {
        VdpWriteRegister(value & 0x3F, vdp.controlLatch);
      }
      break;
    default: break;
  }
}

void VdpPaletteWrite(uint8_t value) {
  if (VdpIsTms9918()) return;  // no palette: the colours are fixed
  if (vdp.paletteLatchEmpty) {
    vdp.paletteLatch = value;
    vdp.paletteLatchEmpty = 0;
    return;
  }
  const int n = vdp.registers[16] & 0x0F;
  const uint8_t first = vdp.paletteLatch;
  const uint8_t red = static_cast<uint8_t>(((first & 0x70) * 255) / 0x70);
  const uint8_t green = static_cast<uint8_t>(((value & 7) * 255) / 7);
  const uint8_t blue = static_cast<uint8_t>(((first & 7) * 255) / 7);
  vdp.palette[n] = (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
  vdp.paletteLatchEmpty = 1;
  SetPaletteEntry(n, red, green, blue);
  vdp.registers[16] = static_cast<uint8_t>((n + 1) & 0x0F);
}

void VdpIndirectWrite(uint8_t value) {
  if (VdpIsTms9918()) return;  // no such port
  const uint8_t pointer = vdp.registers[17];
  const int reg = pointer & 0x3F;
  const bool increment = !(pointer & 0x80);
  if (reg == 17) {
    if (increment) vdp.registers[17] = 18;
    return;
  }
  VdpWriteRegister(reg, value);
  if (increment) vdp.registers[17] = static_cast<uint8_t>((reg + 1) & 0x3F);
}
