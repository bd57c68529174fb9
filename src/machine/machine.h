// Machine start-up, reset and shut-down, and the wiring of the processor,
// the memory map and the VDP to the rest of the machine.
#pragma once
#include <cstdint>

#include "support/files.h"
#include "support/machine_config.h"
#include "support/messages.h"

extern uint8_t* fontData;  // 2048 bytes, or null

// What StartMachine returns.
enum StartResult : int {
  StartFailed = 0,   // a system ROM or memory missing: nothing ran
  StartRan = 1,      // the emulation ran and ended normally
  StartRefused = 2,  // the state file named with -state cannot be used: nothing ran
};
int StartMachine();
// Saves the clock memory and the SRAM when they changed and frees
// everything; false when a save file could not be written.
bool StopMachine();
void MachineReset(bool clearRam);

// Installs the hooks through which the processor reaches the port map, the
// scanline handler and the BIOS traps, the memory map the cartridge mappers,
// and the VDP the processor's interrupt line, the picture and the input.
// Start-up runs it; tests that run parts of the machine without start-up too.
void InstallMachineHooks();
// After a state is loaded: the inputs of the processor's interrupt line are
// taken from the loaded VDP and MSX-AUDIO (the line itself comes with the
// processor).
void RestoreInterruptInputs();
