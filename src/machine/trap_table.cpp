#include "machine/trap_table.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "media/bios_traps.h"
#include "media/disk.h"
#include "media/dos_kernel.h"
#include "media/tape.h"
#include "support/log.h"

namespace {

constexpr uint8_t TrapPatch[3] = {0xED, 0xFE, 0xC9};

// Where each image starts in the processor's address space, and its size.
constexpr uint16_t RomBase(TrapRom rom) {
  return rom == TrapRom::KernelBlock ? KernelBase : rom == TrapRom::DiskRom ? 0x4000 : 0x0000;
}
constexpr size_t RomSize(TrapRom rom) {
  return rom == TrapRom::KernelBlock ? KernelBlockSize : rom == TrapRom::DiskRom ? 0x4000 : 0x8000;
}

// clang-format off
constexpr TrapEntry trapTable[] = {
    {0x00E1, TrapRom::MainBios, "TAPION", TapeFindHeader},
    {0x00E4, TrapRom::MainBios, "TAPIN",  TapeReadByte},
    {0x00E7, TrapRom::MainBios, "TAPIOF", TrapSucceed},
    {0x00EA, TrapRom::MainBios, "TAPOON", TapeWriteHeader},
    {0x00ED, TrapRom::MainBios, "TAPOUT", TapeWriteByte},
    {0x00F0, TrapRom::MainBios, "TAPOOF", TrapSucceed},
    {0x00F3, TrapRom::MainBios, "STMOTR", TrapSucceed},
    {0x4010, TrapRom::DiskRom,  "PHYDIO", DiskPhysicalIo},
    {0x4013, TrapRom::DiskRom,  "DSKCHG", DiskCheckChange},
    {0x4016, TrapRom::DiskRom,  "GETDPB", DiskGetParameterBlock},
    {0x401C, TrapRom::DiskRom,  "DSKFMT", DiskFormat},
    {0x401F, TrapRom::DiskRom,  "DRVSTP", DiskStopDrives},
    {KernelEntry,  TrapRom::KernelBlock, "kernel call",    DosKernelEntry},
    {KernelBoot,   TrapRom::KernelBlock, "kernel boot",    DosKernelBoot},
    {KernelAbort,  TrapRom::KernelBlock, "back to BIOS",   DosKernelAbort},
    {KernelRoms,   TrapRom::KernelBlock, "ROMs back",      DosKernelRoms},
    {KernelWarm,   TrapRom::KernelBlock, "warm boot",      DosKernelAbort},
    {KernelShell,  TrapRom::KernelBlock, "interpreter",    DosKernelShellStep},
    {KernelExtbio, TrapRom::KernelBlock, "EXTBIO",         DosKernelExtbio},
    {KernelSegmentReturn, TrapRom::KernelBlock, "segment return", DosKernelSegmentReturn},
    {KernelMapperTable + 0,  TrapRom::KernelBlock, "ALL_SEG", DosMapperEntry<0>},
    {KernelMapperTable + 3,  TrapRom::KernelBlock, "FRE_SEG", DosMapperEntry<1>},
    {KernelMapperTable + 6,  TrapRom::KernelBlock, "RD_SEG",  DosMapperEntry<2>},
    {KernelMapperTable + 9,  TrapRom::KernelBlock, "WR_SEG",  DosMapperEntry<3>},
    {KernelMapperTable + 12, TrapRom::KernelBlock, "CAL_SEG", DosMapperEntry<4>},
    {KernelMapperTable + 15, TrapRom::KernelBlock, "CALLS",   DosMapperEntry<5>},
    {KernelMapperTable + 18, TrapRom::KernelBlock, "PUT_PH",  DosMapperEntry<6>},
    {KernelMapperTable + 21, TrapRom::KernelBlock, "GET_PH",  DosMapperEntry<7>},
    {KernelMapperTable + 24, TrapRom::KernelBlock, "PUT_P0",  DosMapperEntry<8>},
    {KernelMapperTable + 27, TrapRom::KernelBlock, "GET_P0",  DosMapperEntry<9>},
    {KernelMapperTable + 30, TrapRom::KernelBlock, "PUT_P1",  DosMapperEntry<10>},
    {KernelMapperTable + 33, TrapRom::KernelBlock, "GET_P1",  DosMapperEntry<11>},
    {KernelMapperTable + 36, TrapRom::KernelBlock, "PUT_P2",  DosMapperEntry<12>},
    {KernelMapperTable + 39, TrapRom::KernelBlock, "GET_P2",  DosMapperEntry<13>},
    {KernelMapperTable + 42, TrapRom::KernelBlock, "PUT_P3",  DosMapperEntry<14>},
    {KernelMapperTable + 45, TrapRom::KernelBlock, "GET_P3",  DosMapperEntry<15>},
    {KernelEnaslt,      TrapRom::KernelBlock, "ENASLT",        DosKernelEnaslt},
    {KernelCallf,       TrapRom::KernelBlock, "CALLF",         DosKernelCallf},
    {KernelCallfReturn, TrapRom::KernelBlock, "CALLF return",  DosKernelCallfReturn},
    {KernelStart,       TrapRom::KernelBlock, "disk start-up", DosKernelStart},
    {KernelConsoleKey,  TrapRom::KernelBlock, "console key",   DosKernelConsoleKey},
    {KernelConsoleNext, TrapRom::KernelBlock, "console line",  DosKernelConsoleNext},
};
// clang-format on

// The dispatcher finds an entry by its address alone, so addresses are
// unique (ascending, the order start-up lists them in), and each patch of
// three bytes lies inside its image.
constexpr bool WellFormed() {
  for (size_t i = 0; i < std::size(trapTable); ++i) {
    const TrapEntry& entry = trapTable[i];
    if (i > 0 && trapTable[i - 1].address >= entry.address) return false;
    if (entry.address < RomBase(entry.rom)) return false;
    if (entry.address - RomBase(entry.rom) + sizeof TrapPatch > RomSize(entry.rom)) return false;
  }
  return true;
}
static_assert(WellFormed(), "trap entries must ascend, be unique and lie inside their ROM image");

// Every trap looks its entry up (a tape load traps once per byte), so the
// lookup is a hash index built at compile time: a power of two of slots, at
// least twice the entries, each holding an entry's row or NoEntry; an address
// is searched from its slot onwards until its row or an empty slot.
constexpr size_t TrapCount = std::size(trapTable);
constexpr uint8_t NoEntry = 0xFF;
static_assert(TrapCount < NoEntry, "a trap row must fit the index's byte");
constexpr size_t IndexSize = std::bit_ceil(2 * TrapCount);
constexpr int IndexBits = std::bit_width(IndexSize) - 1;

// The top bits of a multiplicative hash spread nearby entry addresses.
constexpr size_t IndexSlot(uint16_t address) { return ((address * 40503u) & 0xFFFF) >> (16 - IndexBits); }

constexpr std::array<uint8_t, IndexSize> BuildIndex() {
  std::array<uint8_t, IndexSize> index{};
  index.fill(NoEntry);
  for (size_t row = 0; row < TrapCount; ++row) {
    size_t slot = IndexSlot(trapTable[row].address);
    while (index[slot] != NoEntry) slot = (slot + 1) & (IndexSize - 1);
    index[slot] = static_cast<uint8_t>(row);
  }
  return index;
}
constexpr std::array<uint8_t, IndexSize> trapIndex = BuildIndex();

}  // namespace

std::span<const TrapEntry> TrapEntries() { return trapTable; }

const TrapEntry* FindTrap(uint16_t address) {
  for (size_t slot = IndexSlot(address);; slot = (slot + 1) & (IndexSize - 1)) {
    const uint8_t row = trapIndex[slot];
    if (row == NoEntry) return nullptr;
    if (trapTable[row].address == address) return &trapTable[row];
  }
}

void PlantTraps(TrapRom rom, uint8_t* image) {
  if (rom == TrapRom::KernelBlock) return;  // built into the ROM's block
  for (const TrapEntry& entry : trapTable)
    if (entry.rom == rom) std::memcpy(image + (entry.address - RomBase(rom)), TrapPatch, sizeof TrapPatch);
}

void HandleBiosTrap(Z80State& state) {
  const uint16_t address = static_cast<uint16_t>(state.pc.word - 2);
  if (const TrapEntry* entry = FindTrap(address)) return entry->handler(state);
  Log(LogChannel::Media, LogLevel::Info, "Unknown BIOS trap called at PC=%04Xh\n", address);
}
