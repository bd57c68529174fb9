#include "machine/trap_table.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "media/bios_traps.h"
#include "media/disk.h"
#include "media/tape.h"
#include "support/log.h"

namespace {

constexpr uint8_t TrapPatch[3] = {0xED, 0xFE, 0xC9};

// Where each image starts in the processor's address space, and its size.
constexpr uint16_t RomBase(TrapRom rom) { return rom == TrapRom::DiskRom ? 0x4000 : 0x0000; }
constexpr size_t RomSize(TrapRom rom) { return rom == TrapRom::DiskRom ? 0x4000 : 0x8000; }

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
};
// clang-format on

// The dispatcher finds an entry by its address alone, so addresses are
// unique (ascending, for the binary search), and each patch of three bytes
// lies inside its image.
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

}  // namespace

std::span<const TrapEntry> TrapEntries() { return trapTable; }

const TrapEntry* FindTrap(uint16_t address) {
  size_t low = 0, high = std::size(trapTable);
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const uint16_t found = trapTable[middle].address;
    if (found == address) return &trapTable[middle];
    if (found < address)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

void PlantTraps(TrapRom rom, uint8_t* image) {
  for (const TrapEntry& entry : trapTable)
    if (entry.rom == rom) std::memcpy(image + (entry.address - RomBase(rom)), TrapPatch, sizeof TrapPatch);
}

void HandleBiosTrap(Z80State& state) {
  const uint16_t address = static_cast<uint16_t>(state.pc.word - 2);
  if (const TrapEntry* entry = FindTrap(address)) return entry->handler(state);
  Log(LogChannel::Media, LogLevel::Info, "Unknown BIOS trap called at PC=%04Xh\n", address);
}
