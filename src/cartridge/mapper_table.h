// The one table of mapper types: each row names the type and says how a
// write into the cartridge's slot switches its windows.
#pragma once
#include <cstdint>

struct MapperRow {
  const char* name;
  // A write to 0x4000-0xBFFF (or any page, see everyPage) while the
  // cartridge's slot is selected there;
  // mask: the image's blocks less one (never 0). Null: writes change nothing.
  void (*write)(int c, uint16_t address, uint8_t value, uint32_t mask);
  // Writes to 0x98xx and 0xB8xx reach the SCC whatever the banks (the
  // plain types); a type with its own SCC switch or registers there says no.
  bool sccWindows;
  // Bytes of battery SRAM saved beside the image, 0 for none.
  uint32_t sramBytes;
  // Bytes the windows' SRAM buffer holds (a small SRAM repeated).
  uint32_t sramShownBytes;
  // The type's registers work on an image too small to switch banks.
  bool unbanked;
  // The registers repeat in every page (the NEO types), so writes outside
  // 0x4000-0xBFFF reach write too.
  bool everyPage;
};

extern const MapperRow mapperRows[];

// The row of a type; the UNKNOWN row for 7 and every number without a row.
const MapperRow& MapperRowOf(uint8_t type);

// Shared by the loader and the mappers (cartridge.cpp).
uint8_t& MapperTypeOf(int c);
uint8_t* CartridgeBlock(int c, uint32_t block);
// The 8 KB blocks the image's buffer holds (a power of two; 0: no image).
uint32_t CartridgeBlocks(int c);
// Shows block b in window w (0x4000 + w x 8 KB); a 16 KB type also shows
// block b + 1 in the next window.
void SwitchBank(int c, int w, uint32_t b, bool sixteen);
// Shows `data` in window w (0-3) of cartridge c, recording `bank`.
void ShowWindow(int c, int w, uint32_t bank, uint8_t* data);
// The NEO types' windows from their segment registers, pages 0x0000-0xBFFF.
void ShowNeoSegments(int c);
// The Konami SCC and the SCC-I: the 8 KB of the SCC's window (0x8000, or
// 0xA000 in the SCC-I's own mode) with the SCC in its last 2 KB when
// switched on, else the block itself; the other window its block.
void ShowSccWindow(int c);
// Copies what the SCC reads back at one offset (0-0xFF) into every repeat
// of the SCC window.
void RefreshSccReadBack(int c, uint8_t offset);
