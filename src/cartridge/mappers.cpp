// The mapper types' bank switching, one row of mapperRows per type.
#include <cstring>

#include "cartridge/cartridge.h"
#include "cartridge/mapper_table.h"
#include "memory/memory.h"
#include "sound/sound.h"

namespace {

constexpr uint32_t GameMaster2SramWindow = 0xFF;

void Generic8Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  SwitchBank(c, (address - 0x4000) / PageSize, value & mask, false);
}

void Generic16Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  SwitchBank(c, address < 0x8000 ? 0 : 2, (value * 2u) & mask, true);
}

void Konami5Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address == 0x5000 || address == 0x7000 || address == 0x9000 || address == 0xB000)
    SwitchBank(c, (address - 0x5000) / PageSize, value & mask, false);
}

void Konami4Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address == 0x6000 || address == 0x8000 || address == 0xA000)
    SwitchBank(c, (address - 0x4000) / PageSize, value & mask, false);
}

void Ascii8Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address >= 0x6000 && address <= 0x7FFF) SwitchBank(c, (address >> 11) & 3, value & mask, false);
}

void Ascii16Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address >= 0x6000 && address <= 0x7FFF) SwitchBank(c, address < 0x7000 ? 0 : 2, (value * 2u) & mask, true);
}

void GameMaster2Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address == 0x6000 || address == 0x8000 || address == 0xA000) {
    if (!(value & 0x10)) {
      SwitchBank(c, (address - 0x4000) / PageSize, value & mask, false);
      return;
    }
    ShowWindow(c, 3, GameMaster2SramWindow, sram ? sram + ((value & 0x20) ? 8192 : 0) : emptyPage);
    return;
  }
  // Without SRAM the window shows the shared empty page, which must stay 0xFF.
  // Bank 0xFF of an image of 2 MB or more also reads as the SRAM mark: only a
  // window that shows an SRAM half takes the byte, never the ROM image.
  uint8_t* bank = slotMap[c + 1][0][5];
  if (address >= 0xB000 && cartridgeBanks[c][3] == GameMaster2SramWindow && sram &&
      (bank == sram || bank == sram + 8192)) {
    bank[address & 0x0FFF] = value;
    bank[(address & 0x0FFF) + 0x1000] = value;
    sramDirty = true;
  }
}

// The battery SRAM of the ASCII types answers in the windows from 0x8000 on
// only; below, the SRAM reads but a write never reaches it.
void StoreInSram(int c, uint16_t address, uint8_t value) {
  if (address < 0x8000) return;
  const uint32_t bank = cartridgeBanks[c][(address - 0x4000) / PageSize];
  CartridgeExtras& extras = cartridgeExtras[c];
  if (!(bank & SramWindowMark) || !extras.sram) return;
  uint8_t* block = extras.sram + (bank & 3) * PageSize;
  if (extras.sramBytes < PageSize) {
    // A small SRAM repeats through its 8 KB: every repeat takes the byte.
    const uint32_t offset = address & (extras.sramBytes - 1);
    for (uint32_t at = offset; at < PageSize; at += extras.sramBytes) block[at] = value;
  } else {
    block[address & (PageSize - 1)] = value;
  }
  extras.sramDirty = true;
}

uint8_t* SramBlock(int c, uint32_t block) {
  uint8_t* base = cartridgeExtras[c].sram;
  return base ? base + block * PageSize : emptyPage;
}

// ASCII8 with SRAM: a bank value with the bit just above the image's block
// numbers shows SRAM in the window (the 32 KB SRAM's block in bits 0-1).
void Ascii8SramWrite(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address < 0x6000 || address > 0x7FFF) {
    StoreInSram(c, address, value);
    return;
  }
  const int w = (address >> 11) & 3;
  if (value & (mask + 1)) {
    const uint32_t block = cartridgeExtras[c].sramBytes > PageSize ? value & 3u : 0;
    ShowWindow(c, w, SramWindowMark | block, SramBlock(c, block));
  } else {
    SwitchBank(c, w, value & mask, false);
  }
}

// ASCII16 with SRAM: the 2 KB type shows SRAM for bit 4 of the bank value,
// the 8 KB type for the bit just above the image's 16 KB bank numbers; the
// SRAM repeats through the 16 KB window.
void Ascii16SramWrite(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address < 0x6000 || address > 0x7FFF) {
    StoreInSram(c, address, value);
    return;
  }
  const int w = address < 0x7000 ? 0 : 2;
  const uint32_t sramBit = cartridgeExtras[c].sramBytes < PageSize ? 0x10 : (mask + 1) / 2;
  if (value & sramBit) {
    ShowWindow(c, w, SramWindowMark, SramBlock(c, 0));
    ShowWindow(c, w + 1, SramWindowMark, SramBlock(c, 0));
  } else {
    SwitchBank(c, w, (value * 2u) & mask, true);
  }
}

// NEO8 and NEO16: 16-bit segment registers, the low byte at an even address
// and the high byte at the next odd one, 12 bits of segment number. NEO8's six
// registers are the 2 KB ranges from 0x5000 to 0x7FFF for the 8 KB banks from
// 0x0000 to 0xBFFF; NEO16's three are 0x5000, 0x6000 and 0x7000 (2 KB each)
// for the 16 KB banks. Each 16 KB page repeats the registers at its own
// 0x1000-0x3FFF (0x9000-0xBFFF, and 0x1000-0x3FFF and 0xD000-0xFFFF while
// the cartridge is selected there).
void SetNeoSegment(int c, int bank, uint16_t address, uint8_t value) {
  uint16_t& segment = cartridgeExtras[c].neoSegments[bank];
  segment = (address & 1) ? static_cast<uint16_t>((segment & 0xFF) | (value & 0x0F) << 8)
                          : static_cast<uint16_t>((segment & 0xF00) | value);
  ShowNeoSegments(c);
}

void Neo8Write(int c, uint16_t address, uint8_t value, uint32_t) {
  const unsigned offset = address & 0x3FFF;
  if (offset >= 0x1000) SetNeoSegment(c, static_cast<int>((offset - 0x1000) >> 11), address, value);
}

void Neo16Write(int c, uint16_t address, uint8_t value, uint32_t) {
  const unsigned offset = address & 0x3FFF;
  if (offset >= 0x1000 && !(offset & 0x0800)) SetNeoSegment(c, static_cast<int>(offset >> 12) - 1, address, value);
}

// Konami SCC: bank registers at 0x5000, 0x7000, 0x9000 and 0xB000 (2 KB
// each); a value with its low six bits set at 0x9000 switches the SCC on at
// 0x9800-0x9FFF (its 256 bytes repeated), where it is written and read.
void KonamiSccWrite(int c, uint16_t address, uint8_t value, uint32_t mask) {
  CartridgeExtras& extras = cartridgeExtras[c];
  if (address >= 0x9800 && address <= 0x9FFF) {
    if (!extras.sccEnabled) return;
    const uint8_t offset = address & 0xFF;
    SoundWriteScc(static_cast<uint16_t>(0x9800 | offset), value);
    RefreshSccReadBack(c, offset);
    if (offset >= 0x60 && offset < 0x80) RefreshSccReadBack(c, static_cast<uint8_t>(offset + 0x40));
    return;
  }
  if ((address & 0x1800) != 0x1000) return;
  const int w = (address - 0x5000) / PageSize;
  if (w != 2) {
    SwitchBank(c, w, value & mask, false);
    return;
  }
  const bool enable = (value & 0x3F) == 0x3F;
  if (cartridgeBanks[c][2] == (value & mask) && extras.sccEnabled == enable) return;
  cartridgeBanks[c][2] = value & mask;
  extras.sccEnabled = enable;
  ShowSccWindow(c);
}

// FM-PAC: 0x4D at 0x5FFE and 0x69 at 0x5FFF show the 8 KB SRAM at
// 0x4000-0x5FFF (the two registers read back at its end); 0x7FF4 and 0x7FF5
// write the OPLL's register and data; 0x7FF7 selects the 16 KB ROM bank.
void FmPacWrite(int c, uint16_t address, uint8_t value, uint32_t) {
  CartridgeExtras& extras = cartridgeExtras[c];
  // An image of one 8 KB block has no 16 KB bank to show.
  const uint32_t blocks = CartridgeBlocks(c);
  if (blocks < 2) return;
  const uint32_t low = (cartridgeBanks[c][1] - 1) & (blocks - 1) & ~1u;
  if (address == 0x5FFE || address == 0x5FFF) {
    extras.fmPacEnable[address & 1] = value;
    const bool shown = extras.fmPacEnable[0] == 0x4D && extras.fmPacEnable[1] == 0x69 && extras.sram;
    if (extras.sram) std::memcpy(extras.sram + 0x1FFE, extras.fmPacEnable, 2);
    ShowWindow(c, 0, shown ? SramWindowMark : low, shown ? extras.sram : CartridgeBlock(c, low));
    return;
  }
  if (address < 0x6000) {
    if ((cartridgeBanks[c][0] & SramWindowMark) && extras.sram) {
      extras.sram[address & 0x1FFF] = value;
      extras.sramDirty = true;
    }
    return;
  }
  if (address == 0x7FF4) {
    extras.opllRegister = value;
  } else if (address == 0x7FF5) {
    SoundWriteOpll(extras.opllRegister, value);
  } else if (address == 0x7FF7) {
    const uint32_t block = (value & 3u) * 2 & (blocks - 1);
    ShowWindow(c, 1, block + 1, CartridgeBlock(c, block + 1));
    if (!(cartridgeBanks[c][0] & SramWindowMark)) ShowWindow(c, 0, block, CartridgeBlock(c, block));
  }
}

// The SCC-I sound cartridge: 128 KB of RAM in 16 blocks behind the Konami
// SCC's bank registers. The mode register at 0xBFFE-0xBFFF: bits 0-2 let
// windows 0-2 take stores, bit 4 all four; bit 5 selects the SCC-I's own
// registers at 0xB800 (switched on by bit 7 at 0xB000) over the SCC's at
// 0x9800 (0x3F at 0x9000). A window that takes stores keeps its bank: the
// stores at its register go to RAM.
bool SccPlusWindowWritable(uint8_t mode, int w) { return (mode & 0x10) || (w < 3 && ((mode >> w) & 1)); }

void SccPlusWrite(int c, uint16_t address, uint8_t value, uint32_t mask) {
  CartridgeExtras& extras = cartridgeExtras[c];
  const int w = (address - 0x4000) / PageSize;
  if (address >= 0xBFFE) {
    extras.sccPlusMode = value;
  } else if (SccPlusWindowWritable(extras.sccPlusMode, w)) {
    const uint32_t offset = address & (PageSize - 1);
    CartridgeBlock(c, cartridgeBanks[c][w])[offset] = value;
    if (slotMap[c + 1][0][w + 2] == extras.sccPage && offset < 0x1800) extras.sccPage[offset] = value;
    return;
  } else if ((address & 0x1800) == 0x1000) {
    extras.sccPlusBanks[w] = value;
    cartridgeBanks[c][w] = value & mask;
  } else {
    const bool own = extras.sccPlusMode & 0x20;
    if (extras.sccEnabled && (address & 0xF800) == (own ? 0xB800 : 0x9800)) {
      const uint8_t offset = address & 0xFF;
      SoundWriteScc(static_cast<uint16_t>((own ? 0xB800 : 0x9800) | offset), value);
      RefreshSccReadBack(c, offset);
      if (!own && offset >= 0x60 && offset < 0x80) RefreshSccReadBack(c, static_cast<uint8_t>(offset + 0x40));
    }
    return;
  }
  const bool own = extras.sccPlusMode & 0x20;
  extras.sccEnabled = own ? (extras.sccPlusBanks[3] & 0x80) != 0 : (extras.sccPlusBanks[2] & 0x3F) == 0x3F;
  ShowSccWindow(c);
  if (w < 2) ShowWindow(c, w, cartridgeBanks[c][w], CartridgeBlock(c, cartridgeBanks[c][w]));
}

}  // namespace

// clang-format off
const MapperRow mapperRows[MapperTypeCount] = {
    {"GENERIC/8kB",   Generic8Write,    true,  0,     0,     false, false},
    {"GENERIC/16kB",  Generic16Write,   true,  0,     0,     false, false},
    {"KONAMI5/8kB",   Konami5Write,     true,  0,     0,     false, false},
    {"KONAMI4/8kB",   Konami4Write,     true,  0,     0,     false, false},
    {"ASCII/8kB",     Ascii8Write,      true,  0,     0,     false, false},
    {"ASCII/16kB",    Ascii16Write,     true,  0,     0,     false, false},
    {"GMASTER2/SRAM", GameMaster2Write, true,  0,     0,     false, false},
    {"UNKNOWN",       nullptr,          true,  0,     0,     false, false},
    {"ASCII8-SRAM8",  Ascii8SramWrite,  true,  8192,  8192,  false, false},
    {"ASCII8-SRAM32", Ascii8SramWrite,  true,  32768, 32768, false, false},
    {"ASCII16-SRAM2", Ascii16SramWrite, true,  2048,  8192,  false, false},
    {"ASCII16-SRAM8", Ascii16SramWrite, true,  8192,  8192,  false, false},
    {"NEO8",          Neo8Write,        false, 0,     0,     false, true },
    {"NEO16",         Neo16Write,       false, 0,     0,     false, true },
    {"KONAMI-SCC",    KonamiSccWrite,   false, 0,     0,     false, false},
    {"FMPAC",         FmPacWrite,       false, 8192,  8192,  true,  false},
    {"SCC-I",         SccPlusWrite,     false, 0,     0,     false, false},
};
// clang-format on

const MapperRow& MapperRowOf(uint8_t type) {
  return mapperRows[type < MapperTypeCount ? type : static_cast<uint8_t>(MapperUnknown)];
}

void ShowNeoSegments(int c) {
  const uint32_t mask = cartridgeBlockMask[c];
  const uint16_t* segments = cartridgeExtras[c].neoSegments;
  uint8_t** pages = slotMap[c + 1][0];
  if (MapperTypeOf(c) == MapperNeo8) {
    for (int k = 0; k < 6; ++k) {
      const uint32_t block = segments[k] & mask;
      pages[k] = CartridgeBlock(c, block);
      if (k >= 2) cartridgeBanks[c][k - 2] = block;
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      const uint32_t block = (segments[k] * 2u) & mask;
      pages[2 * k] = CartridgeBlock(c, block);
      pages[2 * k + 1] = CartridgeBlock(c, block + 1);
      if (k >= 1) cartridgeBanks[c][2 * k - 2] = block, cartridgeBanks[c][2 * k - 1] = block + 1;
    }
  }
  for (int page = 0; page < 3; ++page) RefreshPage(page);
}

namespace {

bool SccIMode(int c) { return MapperTypeOf(c) == MapperSccPlus && (cartridgeExtras[c].sccPlusMode & 0x20); }

}  // namespace

void ShowSccWindow(int c) {
  CartridgeExtras& extras = cartridgeExtras[c];
  const int shown = SccIMode(c) ? 3 : 2, other = 5 - shown;
  ShowWindow(c, other, cartridgeBanks[c][other], CartridgeBlock(c, cartridgeBanks[c][other]));
  uint8_t* block = CartridgeBlock(c, cartridgeBanks[c][shown]);
  if (!extras.sccEnabled || !extras.sccPage) {
    ShowWindow(c, shown, cartridgeBanks[c][shown], block);
    return;
  }
  std::memcpy(extras.sccPage, block, 0x1800);
  for (int offset = 0; offset < 0x100; ++offset) RefreshSccReadBack(c, static_cast<uint8_t>(offset));
  ShowWindow(c, shown, cartridgeBanks[c][shown], extras.sccPage);
}

void RefreshSccReadBack(int c, uint8_t offset) {
  uint8_t* page = cartridgeExtras[c].sccPage;
  if (!page) return;
  const bool own = SccIMode(c);
  const uint8_t value = SoundReadScc(offset, own);
  // The SCC-I's mode register sits at the end of its window: RAM reads there.
  const int end = own ? PageSize - 0x100 + 0xFE : PageSize;
  for (int at = 0x1800 + offset; at < PageSize; at += 0x100)
    if (at < end || at < PageSize - 0x100) page[at] = value;
}
