// The I/O port map: VDP ports, sound-chip ports, PPI and keyboard, joystick
// through the PSG, clock, printer, kanji ROM and RAM mapper.
#include "ports/ports.h"

#include <cstdio>
#include <cstring>

#include "devices/mouse.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "support/machine_config.h"
#include "video/vdp.h"

uint8_t psgShadow[PsgShadowSize];
uint8_t opllPorts[OpllPortsSize];

namespace {

// --- PSG and the joystick port ---

uint8_t PsgRead() {
  const uint8_t reg = psgShadow[PsgSelectedRegister];
  const uint8_t register15 = psgShadow[PsgRegister15Image];
  if (reg == 14) {
    const bool portB = register15 & 0x40;
    const uint8_t type = portB ? machineConfig.joystickTypeB : machineConfig.joystickTypeA;
    if (type == JoystickTypeMouse) return MouseRead();
    if (type != JoystickTypeJoystick) return 0x7F;
    if (register15 & (portB ? 0x20 : 0x10)) return 0x7F;
    return static_cast<uint8_t>((~joystickState & 0x3F) | 0x40);
  }
  if (reg == 15) return register15;
  return SoundReadPsg(reg);
}

// The rest of the map, out of line (below).
[[gnu::noinline]] uint8_t OtherPortRead(uint8_t port) {
  switch (port) {
    case 0x04: return machineConfig.msxAudioEnabled ? 2 : 0xFF;
    case 0x05: return machineConfig.msxAudioEnabled ? 0 : 0xFF;
    case 0x90: return 0xFD;  // printer ready
    case 0xA2: return PsgRead();
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB: return PpiPortRead(port - 0xA8);
    case 0xB5: return RtcRead(rtcRegister);
    case 0xC0:
    case 0xC1: return machineConfig.msxAudioEnabled ? SoundReadMsxAudio(port & 1) : 0xFF;
    case 0xD9: return KanjiRead();
    case 0xFC:
    case 0xFD:
    case 0xFE:
    case 0xFF: return RamSegmentReadBack(port - 0xFC);
    default: return 0xFF;
  }
}

[[gnu::noinline]] void OtherPortWrite(uint8_t port, uint8_t value) {
  switch (port) {
    case 0x7C: opllPorts[OpllAddressByte] = value; break;
    case 0x7D: SoundWriteOpll(opllPorts[OpllAddressByte], value); break;
    case 0x91:
      if (printerStream) std::fputc(value, printerStream);
      break;
    case 0x9A: VdpPaletteWrite(value); break;
    case 0x9B: VdpIndirectWrite(value); break;
    case 0xA0: psgShadow[PsgSelectedRegister] = value; break;
    case 0xA1:
      // Register 15 (joystick port select, pin outputs) is also kept here for
      // the register 14 read.
      if (psgShadow[PsgSelectedRegister] == 15) {
        psgShadow[PsgRegister15Image] = value;
        // Pin 8 of the mouse's port is its strobe.
        if (machineConfig.joystickTypeA == JoystickTypeMouse) MouseStrobe(value & 0x10);
        if (machineConfig.joystickTypeB == JoystickTypeMouse) MouseStrobe(value & 0x20);
      }
      SoundWritePsg(psgShadow[PsgSelectedRegister], value);
      break;
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB: PpiPortWrite(port - 0xA8, value); break;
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
    case 0xFF: SetRamSegment(port - 0xFC, value); break;
    default: break;
  }
}

}  // namespace

// The VDP's data and control ports take most of the accesses of nearly every
// program: they are tested before the rest of the map, which is out of line
// so that these paths need no stack frame.
uint8_t PortRead(uint8_t port) {
  if (port == 0x98) return VdpDataRead();
  if (port == 0x99) return VdpControlRead();
  return OtherPortRead(port);
}

void PortWrite(uint8_t port, uint8_t value) {
  if (port == 0x98) return VdpDataWrite(value);
  if (port == 0x99) return VdpControlWrite(value);
  OtherPortWrite(port, value);
}

void PortsReset(bool resetPpi) {
  if (resetPpi) {
    PpiReset();
    ppiPortCOutput = 0;
  }
  std::memset(keyboardMatrix, 0xFF, sizeof keyboardMatrix);
  psgShadow[PsgRegister15Image] = 0;  // the PSG's reset clears register 15
  MouseReset();
  rtcRegister = 0;
  rtcMode = 0;
  kanjiAddress = 0;
  kanjiCounter = 0;
}
