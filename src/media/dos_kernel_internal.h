// What the kernel's function groups share: the kernel's own variables, the
// caller's memory, and the ways results go back in the registers.
#pragma once
#include <cstdint>
#include <string>

#include "cpu/z80.h"
#include "media/dos_errors.h"

struct DosKernelState {
  uint16_t dma = 0x0080;
  uint8_t currentDrive = 0;
  unsigned currentDir[2] = {};  // per drive: 0 the root, else a sub-directory's first cluster
  bool verify = false;
  // Search first/next of the FCB functions.
  bool searching = false;
  uint8_t searchDrive = 0;
  unsigned searchIndex = 0;
  uint8_t searchPattern[11] = {};
  // A read from the console handle: the line typed so far (or what the
  // reads have not taken yet, once it is ended), and the reader's buffer.
  std::string consoleLine;
  bool consoleEnded = false;
  uint16_t consoleAt = 0, consoleCount = 0;
  // The BIOS as the boot found it: its stack above sp, its slots.
  bool booted = false;
  uint16_t biosSp = 0;
  uint8_t biosPrimary = 0, biosSubslot = 0;
  unsigned biosStackLength = 0;
  uint8_t biosStack[0x400] = {};
};
extern DosKernelState dosKernel;

// The caller's memory as its slots show it; a block stops at 0FFFFh.
void ReadMemory(uint16_t address, uint8_t* out, unsigned length);
void WriteMemory(uint16_t address, const uint8_t* data, unsigned length);
unsigned RoomBelowTop(uint16_t address, unsigned length);

// A byte result: A and L, H = 0 (as CP/M programs read it).
inline void ReturnByte(Z80State& state, uint8_t value) {
  state.af.high = value;
  state.hl.word = value;
}
// A read of HL bytes to DE from the console handle: what is left of the last
// line, or a new line edited as it is typed.
void ConsoleRead(Z80State& state);
// Names a failed call once on standard output with the media messages on.
void NoteFailure(uint8_t function, DosError error);

// The FCB functions of MSX-DOS 1 (dos_fcb.cpp); false for another number.
bool FcbFunction(Z80State& state, uint8_t function);
// The command interpreter (dos_shell.cpp): whether drive A holds programs
// for it, its start with RAM in every page, its next step, and a program's end.
bool ShellWanted();
void ShellStart(Z80State& state);
void ShellStep(Z80State& state);
bool ShellRunning();
void ShellProgramEnded(Z80State& state);
void ShellReset();
// Page 0 of a program: warm boot, the kernel, the slot routines, the interrupt.
void SetUpPageZero();
// Every page shows what page 3 shows.
void AllPagesRam();

// The MSX-DOS 2 functions (dos2_functions.cpp); false for another number.
bool Dos2Function(Z80State& state, uint8_t function);
void Dos2Reset();
void Dos2ProgramEnded();
// The abort routine a program defined (63h), now no longer defined; 0 for none.
uint16_t Dos2TakeAbortRoutine();

// The mapper support routines (dos_mapper.cpp): the extended BIOS hook set
// and put back, and the routines' traps.
void MapperInstall();
void MapperUninstall();
void MapperTrap(Z80State& state, uint16_t address);

// Each group's part of the kernel's state part (dos_kernel_state.cpp):
// save, read into a staged copy (false when a value is out of range), and
// apply the staged copy.
class StateWriter;
class StateReader;
void SaveShellState(StateWriter& out);
bool ReadShellState(StateReader& in);
void ApplyShellState();
void SaveDos2State(StateWriter& out);
bool ReadDos2State(StateReader& in);
void ApplyDos2State();
void SaveDos2Additions(StateWriter& out);
bool ReadDos2Additions(StateReader& in);
void SaveMapperState(StateWriter& out);
bool ReadMapperState(StateReader& in);
void ApplyMapperState();
void MapperReset();
// Strings in a state part: a 32-bit length (at most `limit`), then the bytes.
void PutStateString(StateWriter& out, const std::string& text);
bool GetStateString(StateReader& in, std::string& text, unsigned limit);

// Absolute sectors (2Fh, 30h) and allocation information (1Bh).
void AbsoluteSectors(Z80State& state, bool write);
void AllocationInfo(Z80State& state);
