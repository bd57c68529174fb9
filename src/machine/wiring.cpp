// The machine's hooks: the processor reaches the port map, the scanline
// handler (followed by the user's state requests) and the BIOS traps
// through them, the memory map the cartridge
// mappers, and the VDP the processor's interrupt line, the picture and the
// input. Lower layers never call the machine or the front end directly.
#include "cartridge/cartridge.h"
#include "machine/machine.h"
#include "machine/state_actions.h"
#include "machine/user_input.h"
#include "media/bios_traps.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "video/vdp.h"

namespace {

uint8_t MachinePortRead(uint8_t port) { return PortRead(port); }
void MachinePortWrite(uint8_t port, uint8_t value) { PortWrite(port, value); }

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
