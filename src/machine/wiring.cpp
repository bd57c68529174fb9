// The machine's hooks: the processor reaches the port map, the scanline
// handler (with the sound before it and the user's state requests after it)
// and the BIOS traps through them, the memory map the cartridge mappers, and
// the VDP and the MSX-AUDIO cartridge the processor's interrupt line, the VDP
// also the picture and the input. Lower layers never call the machine or the
// front end directly.
#include "cartridge/cartridge.h"
#include "machine/machine.h"
#include "machine/menu.h"
#include "machine/state_actions.h"
#include "machine/trap_table.h"
#include "machine/user_input.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "sound/sound.h"
#include "video/vdp.h"

namespace {

bool PollForQuit() {
  PollInput();
  return quitRequested;
}

// The processor's interrupt line is wired-OR: the VDP and the MSX-AUDIO
// cartridge each hold it low while they request, and the processor sees a
// maskable interrupt as long as either does.
bool vdpRequest;
bool msxAudioRequest;

void DriveInterruptLine() { z80.pendingInterrupt = vdpRequest || msxAudioRequest ? RequestMaskable : RequestNone; }

void VdpInterruptLine(bool requested) {
  vdpRequest = requested;
  DriveInterruptLine();
}

// Without the cartridge in the machine nothing drives the line.
void MsxAudioInterruptLine(bool requested) {
  msxAudioRequest = requested && machineConfig.msxAudioEnabled;
  DriveInterruptLine();
}

// Emulated time passes in slices: the sound is owed up to each slice end (and
// rendered in runs), and the devices that count time are told of the slice
// that has just ended, before the scanline handler sets the next slice's
// length; the user's state requests come once the scanline handler has
// returned, between two slices.
uint16_t MachineSliceEnd(Z80State& state) {
  SoundSliceEnd(state);
  const uint32_t cycles = static_cast<uint32_t>(state.sliceLength);
  RtcAdvance(cycles);
  SoundAdvanceMsxAudioTimers(cycles);
  uint16_t request = VdpScanlineUndriven(state);
  // The VDP's side of the line, as VdpInterruptLine takes it, is driven at
  // every slice end (not only when it changes): the processor may clear its
  // pending request on accepting it, and the next slice end sets it again.
  // The request is RequestMaskable or RequestNone here, as the line is.
  if (request != RequestQuit) {
    vdpRequest = request == RequestMaskable;
    z80.pendingInterrupt = msxAudioRequest ? RequestMaskable : request;
  }
  if (!stateRequestCount && !machineHoldPending) return request;
  if (stateRequestCount) {
    SoundFlush();  // a state holds the chips with every sample so far rendered
    request = CarryOutStateRequests(request);
  }
  // The menu holds the machine here, between two slices.
  return machineHoldPending ? HoldMachineInMenu(request) : request;
}

}  // namespace

void RestoreInterruptInputs() {
  vdpRequest = vdp.interruptSources != 0;
  msxAudioRequest = SoundResyncMsxAudioInterrupt() && machineConfig.msxAudioEnabled;
}

void InstallMachineHooks() {
  processorHooks = {PortRead, PortWrite, MachineSliceEnd, HandleBiosTrap};
  cartridgeWriteHook = MapperWrite;
  vdpHooks = {VdpInterruptLine, ShowFrame, PollForQuit};
  msxAudioInterruptHook = MsxAudioInterruptLine;
  vdpRequest = msxAudioRequest = false;
}
