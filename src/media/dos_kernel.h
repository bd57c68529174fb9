// The disk kernel of our own disk ROM: the MSX-DOS function calls and the
// disk boot, done here behind traps in the ROM's page-3 block. The block's
// entries sit at fixed offsets from KernelBase (roms/disk_boot).
#pragma once
#include <cstdint>

#include "cpu/z80.h"

constexpr uint16_t KernelBase = 0xF000;
constexpr uint16_t KernelEntry = KernelBase + 0;  // function call: C = function
constexpr uint16_t KernelBoot = KernelBase + 3;   // boot drive A (the BIOS's stack on top)
constexpr uint16_t KernelAbort = KernelBase + 6;  // back to the BIOS as the boot found it
constexpr uint16_t KernelRoms = KernelBase + 9;   // the BIOS and the disk ROM back in pages 0 and 1
constexpr uint16_t KernelWarm = KernelBase + 12;  // 0000h: a program ended
constexpr uint16_t KernelTrapsEnd = KernelBase + 15;

// The processor code the kernel hands work to (offsets in the block).
constexpr uint16_t KernelConin = KernelBase + 15, KernelConout = KernelBase + 18, KernelDirect = KernelBase + 21,
                   KernelRawin = KernelBase + 24, KernelString = KernelBase + 27, KernelLine = KernelBase + 30,
                   KernelStatus = KernelBase + 33, KernelPrint = KernelBase + 36, KernelIrq = KernelBase + 39,
                   KernelRdprim = KernelBase + 42, KernelWrprim = KernelBase + 45, KernelClprim = KernelBase + 48,
                   KernelChsns = KernelBase + 51, KernelChget = KernelBase + 54, KernelChput = KernelBase + 57,
                   KernelRdslt = KernelBase + 60, KernelWrslt = KernelBase + 63, KernelCalslt = KernelBase + 66,
                   KernelPuts = KernelBase + 69, KernelInitxt = KernelBase + 72;
constexpr uint16_t KernelShell = KernelBase + 75;  // the command interpreter's next step
constexpr uint16_t KernelPutn = KernelBase + 78, KernelGetc = KernelBase + 81;
constexpr uint16_t KernelExtbio = KernelBase + 84, KernelSegmentReturn = KernelBase + 87;
constexpr uint16_t KernelMapperTable = KernelBase + 90, KernelMapperTableEnd = KernelMapperTable + 16 * 3;
constexpr uint16_t KernelEnaslt = KernelBase + 138, KernelCallf = KernelBase + 141,
                   KernelCallfReturn = KernelBase + 144;
constexpr uint16_t KernelStart = KernelBase + 147;  // start-up: the disk work area and the disk hooks
// A line read from the console handle: the key trap, the line's end trap,
// and the echo of a key (8 bytes).
constexpr uint16_t KernelConsoleRead = KernelBase + 150, KernelConsoleKey = KernelBase + 163,
                   KernelConsoleNext = KernelBase + 166, KernelConsoleEcho = KernelBase + 169;
// The drive parameter blocks, 21 bytes per drive; the mapper variable
// table; the extended BIOS hook as the kernel found it.
constexpr uint16_t KernelDpbs = KernelBase + 0x200;
constexpr uint16_t KernelMapperVariables = KernelDpbs + 2 * 21;
constexpr uint16_t KernelOldExtbio = KernelMapperVariables + 9;

// The block's length: the traps lie inside it.
constexpr uint16_t KernelBlockSize = 0x200;

// The traps of the block, one handler each (the machine's trap table).
void DosKernelEntry(Z80State& state);
void DosKernelStart(Z80State& state);
void DosKernelConsoleKey(Z80State& state);
void DosKernelConsoleNext(Z80State& state);
void DosKernelBoot(Z80State& state);
void DosKernelAbort(Z80State& state);
void DosKernelRoms(Z80State& state);
void DosKernelShellStep(Z80State& state);
void DosKernelExtbio(Z80State& state);
void DosKernelSegmentReturn(Z80State& state);
void DosMapperRoutine(Z80State& state, int routine);
void DosKernelEnaslt(Z80State& state);
void DosKernelCallf(Z80State& state);
void DosKernelCallfReturn(Z80State& state);
// The mapper support routine `Routine` of the jump table (0 ALL_SEG ... 15 GET_P3).
template <int Routine>
void DosMapperEntry(Z80State& state) {
  DosMapperRoutine(state, Routine);
}
// One function call as 0005h or F37Dh make it (C = function).
void DosFunctionCall(Z80State& state);
// Forgets the boot, the interpreter, every handle and search; the machine's
// start-up and reset call it, and a state file without the kernel's part.
void DosKernelReset();
// The kernel's state part (dos_kernel_state.cpp).
class StateWriter;
class StateReader;
void SaveDosKernelState(StateWriter& out);
void ReadDosKernelState(StateReader& in);
void ApplyDosKernelState();
