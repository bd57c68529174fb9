#include "media/bios_traps.h"

#include <cstdio>

#include "media/disk.h"
#include "media/tape.h"
#include "support/machine_config.h"

bool MediaMessagesOn() { return machineConfig.verbose & 4; }

void HandleBiosTrap(Z80State& state) {
  const uint16_t address = static_cast<uint16_t>(state.pc.word - 2);
  switch (address) {
    case 0x00E1: return TapeFindHeader(state);   // TAPION
    case 0x00E4: return TapeReadByte(state);     // TAPIN
    case 0x00EA: return TapeWriteHeader(state);  // TAPOON
    case 0x00ED: return TapeWriteByte(state);    // TAPOUT
    case 0x00E7:                                 // TAPIOF
    case 0x00F0:                                 // TAPOOF
    case 0x00F3:                                 // STMOTR
      return TrapSucceed(state);
    case 0x4010: return DiskPhysicalIo(state);
    case 0x4013: return DiskCheckChange(state);
    case 0x4016: return DiskGetParameterBlock(state);
    case 0x401C: return DiskFormat(state);
    case 0x401F: return;  // DRVSTP: nothing to stop
    default: std::printf("Unknown BIOS trap called at PC=%04Xh\n", address); return;
  }
}
