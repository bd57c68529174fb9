// The trap opcode ED FE: one table of the ROM entries that start-up patches
// with it and the handler that serves each. The patcher and the dispatcher
// both read it, so a new entry is one row.
#pragma once
#include <cstdint>
#include <span>

#include "cpu/z80.h"

// The ROM image a trap is planted in.
enum class TrapRom : uint8_t {
  MainBios,  // the main BIOS ROM, seen at 0x0000-0x7FFF
  DiskRom,   // the disk ROM, seen at 0x4000-0x7FFF
  // The page-3 block that our disk ROM copies to RAM: its traps are part of
  // the ROM, so nothing is planted; with another disk ROM they never run.
  KernelBlock,
};

struct TrapEntry {
  uint16_t address;  // the entry as the processor calls it: pc - 2 when the handler runs
  TrapRom rom;
  const char* name;  // the MSX entry's name
  void (*handler)(Z80State& state);
};

// Every entry, in ascending address order.
std::span<const TrapEntry> TrapEntries();

// The entry at that address, or null.
const TrapEntry* FindTrap(uint16_t address);

// Writes ED FE C9 (the trap, then RET) over each entry of `rom` in its image.
void PlantTraps(TrapRom rom, uint8_t* image);

// The processor's trap hook: runs the handler of the entry at pc - 2; any
// other address says so and changes nothing.
void HandleBiosTrap(Z80State& state);
