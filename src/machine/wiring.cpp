// The machine's hooks: the processor reaches the port map, the scanline
// handler (with the sound before it and the user's state requests after it)
// and the BIOS traps through them, the memory map the cartridge mappers, and
// the VDP the processor's interrupt line, the picture and the
// input. Lower layers never call the machine or the front end directly.
#include "cartridge/cartridge.h"
#include "machine/machine.h"
#include "machine/state_actions.h"
#include "machine/user_input.h"
#include "media/bios_traps.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "sound/sound.h"
#include "video/vdp.h"

namespace {

uint8_t MachinePortRead(uint8_t port) { return PortRead(port); }
void MachinePortWrite(uint8_t port, uint8_t value) { PortWrite(port, value); }

// The sound is brought up to each slice end before the scanline handler sets
// the next slice's length; the user's state requests come once the
// scanline handler has returned, between two slices.
uint16_t MachineSliceEnd(Z80State& state) {
  SoundSliceEnd(state);
  const uint16_t request = VdpScanline(state);
  return stateRequestCount ? CarryOutStateRequests(request) : request;
}

bool PollForQuit() {
  PollInput();
  return quitRequested;
}

}  // namespace

void InstallMachineHooks() {
  processorHooks = {MachinePortRead, MachinePortWrite, MachineSliceEnd, HandleBiosTrap};
  cartridgeWriteHook = MapperWrite;
  vdpHooks = {&z80.pendingInterrupt, ShowFrame, PollForQuit};
}
