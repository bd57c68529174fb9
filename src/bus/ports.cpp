// The I/O port map: VDP port protocol, sound-chip ports, PPI and keyboard,
// joystick through the PSG, clock, printer, kanji ROM and RAM mapper.
#include "bus/ports.h"

#include <cstdio>
#include <cstring>

#include "bus/memory.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/user_input.h"
#include "sound/sound.h"
#include "video/renderer.h"
#include "video/vdp.h"

uint8_t keyboardMatrix[16];
uint8_t psgShadow[PsgShadowSize];
uint8_t opllPorts[OpllPortsSize];
uint32_t kanjiAddress;
uint8_t kanjiCounter;

namespace {

// --- VDP ports ---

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

uint8_t VdpDataRead() {
  vdp.controlLatchEmpty = 1;
  const uint8_t result = vdp.readAhead;
  vdp.readAhead = AccessByte();
  AdvanceAccess();
  return result;
}

void VdpDataWrite(uint8_t value) {
  vdp.controlLatchEmpty = 1;
  if (vdp.accessIsWrite) {
    AccessByte() = value;
    vdp.readAhead = value;
    AdvanceAccess();
  } else {
    // Set up for reading: the write lands one byte further on.
    vdp.readAhead = AccessByte();
    StepAddress();
    AccessByte() = value;
    AdvancePageOnWrap();
  }
}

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
      VdpWriteRegister(value & 0x3F, vdp.controlLatch);
      break;
    default:
      break;
  }
}

uint8_t VdpControlRead() {
  vdp.controlLatchEmpty = 1;
  return VdpReadStatus();
}

void VdpPaletteWrite(uint8_t value) {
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

// --- PSG and the joystick port ---

uint8_t PsgRead() {
  const uint8_t reg = psgShadow[PsgSelectedRegister];
  const uint8_t register15 = psgShadow[PsgRegister15Image];
  if (reg == 14) {
    const bool portB = register15 & 0x40;
    const uint8_t type = portB ? machineConfig.joystickTypeB : machineConfig.joystickTypeA;
    if (type == 0) return 0x7F;
    if (register15 & (portB ? 0x20 : 0x10)) return 0x7F;
    return static_cast<uint8_t>((~joystickState & 0x3F) | 0x40);
  }
  if (reg == 15) return register15 & 0xF0;
  return SoundReadPsg(reg);
}

// --- PPI ports ---

uint8_t PpiPortRead(int port) {
  ppi.inputB = keyboardMatrix[ppi.outputC & 0x0F];
  return PpiRead(port);
}

void PpiPortWrite(int port, uint8_t value) {
  PpiWrite(port, value);
  if (ppi.outputC != ppiPortCOutput) ppiPortCOutput = ppi.outputC;
  if (ppi.outputA != primarySlotRegister) SetPrimarySlots(ppi.outputA);
}

// --- Kanji ROM ---

uint8_t KanjiRead() {
  const uint8_t result = kanjiRom ? kanjiRom[(kanjiAddress + kanjiCounter) & 0x1FFFF] : 0xFF;
  kanjiCounter = (kanjiCounter + 1) & 31;
  return result;
}

}  // namespace

uint8_t PortRead(uint16_t port) {
  switch (port & 0xFF) {
    case 0x04: return machineConfig.msxAudioEnabled ? 2 : 0xFF;
    case 0x05: return machineConfig.msxAudioEnabled ? 0 : 0xFF;
    case 0x90: return 0xFD;  // printer ready
    case 0x98: return VdpDataRead();
    case 0x99: return VdpControlRead();
    case 0xA2: return PsgRead();
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB: return PpiPortRead((port & 0xFF) - 0xA8);
    case 0xB5: return RtcRead(rtcRegister);
    case 0xC0:
    case 0xC1: return machineConfig.msxAudioEnabled ? SoundReadMsxAudio(port & 1) : 0xFF;
    case 0xD9: return KanjiRead();
    case 0xFC:
    case 0xFD:
    case 0xFE:
    case 0xFF: return RamSegmentReadBack((port & 0xFF) - 0xFC);
    default: return 0xFF;
  }
}

void PortWrite(uint16_t port, uint8_t value) {
  switch (port & 0xFF) {
    case 0x7C: opllPorts[OpllAddressByte] = value; break;
    case 0x7D: SoundWriteOpll(opllPorts[OpllAddressByte], value); break;
    case 0x91:
      if (printerStream) std::fputc(value, printerStream);
      break;
    case 0x98: VdpDataWrite(value); break;
    case 0x99: VdpControlWrite(value); break;
    case 0x9A: VdpPaletteWrite(value); break;
    case 0x9B: VdpIndirectWrite(value); break;
    case 0xA0: psgShadow[PsgSelectedRegister] = value; break;
    case 0xA1: SoundWritePsg(psgShadow[PsgSelectedRegister], value); break;
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB: PpiPortWrite((port & 0xFF) - 0xA8, value); break;
    case 0xB4: rtcRegister = value & 0x0F; break;
    case 0xB5: RtcWrite(rtcRegister, value); break;
    case 0xC0:
    case 0xC1: SoundWriteMsxAudio(port & 1, value); break;
    case 0xD8:
      kanjiAddress = (kanjiAddress & 0x1F800) | ((value & 0x3Fu) << 5);
      kanjiCounter = 0;
      break;
    case 0xD9:
      kanjiAddress = (kanjiAddress & 0x7E0) | ((value & 0x3Fu) << 11);
      kanjiCounter = 0;
      break;
    case 0xFC:
    case 0xFD:
    case 0xFE:
    case 0xFF: SetRamSegment((port & 0xFF) - 0xFC, value); break;
    default: break;
  }
}

void PortsReset(bool resetPpi) {
  if (resetPpi) {
    PpiReset();
    ppiPortCOutput = 0;
  }
  std::memset(keyboardMatrix, 0xFF, sizeof keyboardMatrix);
  rtcRegister = 0;
  rtcMode = 0;
  kanjiAddress = 0;
  kanjiCounter = 0;
}
