#include "cartridge/cartridge.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "memory/memory.h"
#include "sound/sound.h"
#include "support/files.h"
#include "support/log.h"
#include "support/machine_config.h"

uint8_t* cartridgeRom[2];
uint32_t cartridgeBlockMask[2];
uint32_t cartridgeBanks[2][4];
uint8_t* sram;
bool sramDirty;
bool diskRomPresent;

namespace {

// The loader's steps: start-up progress on the media channel.
void Step(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Step(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(LogChannel::Media, LogLevel::Progress, format, args);
  va_end(args);
}

constexpr const char* MapperTypeNames[8] = {"GENERIC/8kB", "GENERIC/16kB", "KONAMI5/8kB",   "KONAMI4/8kB",
                                            "ASCII/8kB",   "ASCII/16kB",   "GMASTER2/SRAM", "UNKNOWN"};
constexpr uint32_t SramWindow = 0xFF;

uint8_t& MapperType(int c) { return c == 0 ? machineConfig.mapperTypeA : machineConfig.mapperTypeB; }

uint8_t* Block(int c, uint32_t block) { return cartridgeRom[c] + block * PageSize; }

bool HeaderAt(FILE* file, long offset, int whence) {
  uint8_t header[2];
  return std::fseek(file, offset, whence) == 0 && std::fread(header, 1, 2, file) == 2 && header[0] == 'A' &&
         header[1] == 'B';
}

// The initial banks of a 16 KB mapper: the first 16 KB at 0x4000, the last at 0x8000.
void SetSixteenKilobyteBanks(int c) {
  const uint32_t m = cartridgeBlockMask[c];
  const uint32_t banks[4] = {0, m & 1, (m - 1) & m, m};
  for (int w = 0; w < 4; ++w) {
    cartridgeBanks[c][w] = banks[w];
    slotMap[c + 1][0][w + 2] = Block(c, banks[w]);
  }
  RefreshPage(1);
  RefreshPage(2);
}

// Shows block b in window w (0x4000 + w x 8 KB); a 16 KB type also shows
// block b + 1 in the next window.
void SwitchBank(int c, int w, uint32_t b, bool sixteen) {
  if (b == cartridgeBanks[c][w]) return;
  cartridgeBanks[c][w] = b;
  slotMap[c + 1][0][w + 2] = Block(c, b);
  if (sixteen) {
    cartridgeBanks[c][w + 1] = b + 1;
    slotMap[c + 1][0][w + 3] = Block(c, b + 1);
  }
  RefreshPage((w + 2) / 2);
}

void GameMaster2Write(int c, uint16_t address, uint8_t value, uint32_t mask) {
  if (address == 0x6000 || address == 0x8000 || address == 0xA000) {
    if (!(value & 0x10)) {
      SwitchBank(c, (address - 0x4000) / PageSize, value & mask, false);
      return;
    }
    slotMap[c + 1][0][5] = sram ? sram + ((value & 0x20) ? 8192 : 0) : emptyPage;
    cartridgeBanks[c][3] = SramWindow;
    RefreshPage(2);
    return;
  }
  // Without SRAM the window shows the shared empty page, which must stay 0xFF.
  // Bank 0xFF of an image of 2 MB or more also reads as the SRAM mark: only a
  // window that shows an SRAM half takes the byte, never the ROM image.
  uint8_t* bank = slotMap[c + 1][0][5];
  if (address >= 0xB000 && cartridgeBanks[c][3] == SramWindow && sram && (bank == sram || bank == sram + 8192)) {
    bank[address & 0x0FFF] = value;
    bank[(address & 0x0FFF) + 0x1000] = value;
    sramDirty = true;
  }
}

// Reads the Game Master 2 save file and rebuilds the repeats of its banks.
void LoadSram() {
  Step("  Allocating 16kB for GameMaster2 SRAM...");
  sram = AllocateBlock(SramSize);
  if (!sram) {
    Step("FAILED\n");
    return;
  }
  std::memset(sram, 0xFF, SramSize);
  // Shut-down saves GMASTER2.RAM: on a case-sensitive file system that is
  // the newer of the two names, so it is looked for first.
  FILE* file = std::fopen("GMASTER2.RAM", "rb");
  if (!file) file = std::fopen("gmaster2.ram", "rb");
  if (!file) {
    Step("OK\n");
    return;
  }
  Step("loading GMASTER2.RAM...");
  if (std::fread(sram, 1, SramFileSize, file) == SramFileSize) {
    std::memcpy(sram + 8192, sram + 4096, 4096);
    std::memcpy(sram + 12288, sram + 4096, 4096);
    std::memcpy(sram + 4096, sram, 4096);
    Step("OK\n");
  } else {
    Step("FAILED\n");
    Log(LogChannel::Media, LogLevel::Error, "GMASTER2.RAM: shorter than its %d bytes, not loaded\n", SramFileSize);
  }
  std::fclose(file);
}

// The first cartridge slot (1, then 2) whose page 0x4000 is still empty, or 0.
int FreeCartridgeSlot() {
  for (int slot = 1; slot <= 2; ++slot)
    if (slotMap[slot][0][2] == emptyPage) return slot;
  return 0;
}

void LoadStartupCartridge(const char* fileName, int c) {
  if (!fileName || !LoadCartridge(fileName, c)) return;
  uint8_t& type = MapperType(c);
  if (cartridgeBlockMask[c] < 7) return;
  if (type > 6) {
    type = GuessMapperType(cartridgeRom[c], (cartridgeBlockMask[c] + 1) * PageSize);
    Step("  Cartridge %c: Guessed %s\n", 'A' + c, MapperTypeName(type));
  }
  if (type == 1) SetSixteenKilobyteBanks(c);
}

}  // namespace

const char* MapperTypeName(uint8_t type) { return MapperTypeNames[type > 7 ? 7 : type]; }

CartridgeImageCheck CheckCartridgeImage(const char* fileName) {
  CartridgeImageCheck check;
  FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!file) {
    check.absent = fileName && errno == ENOENT;
    check.problem = fileName ? std::strerror(errno) : "no file name";
    check.cannotOpen = true;
    return check;
  }
  struct stat info;
  const bool folder = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
  check.size = !folder && std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (folder) {
    check.problem = "it is a folder";
    check.cannotOpen = true;
  } else if (check.size == 0) {
    check.problem = "it is empty";
  } else if (check.size < 0) {
    check.problem = "its size cannot be told";
  } else if (!HeaderAt(file, 0, SEEK_SET)) {
    // The "AB" header: at the start, after 16 KB meant for 0x0000, or in the last 16 KB.
    check.startsAtZero = HeaderAt(file, 0x4000, SEEK_SET);
    check.headerAtEnd = !check.startsAtZero && check.size >= 16384 && HeaderAt(file, -16384, SEEK_END);
    if (!check.startsAtZero && !check.headerAtEnd) {
      check.problem = "not a cartridge image (no \"AB\" header at 0, 4000h or in the last 16 KB)";
      check.noHeader = true;
    }
  }
  std::fclose(file);
  if (!check.problem.empty()) return check;
  // An image laid out from 0x0000 holds 32 to 64 KB: code for page 0 and the
  // header in page 1, and up to two more pages.
  if (check.size % PageSize != 0) {
    check.problem = "its size, " + std::to_string(check.size) + " bytes, is not a whole number of 8 KB blocks";
  } else if (check.startsAtZero && (check.size < 32768 || check.size > 65536)) {
    check.problem =
        "an image with its header at 4000h holds 32 to 64 KB, not " + std::to_string(check.size / 1024) + " KB";
  }
  return check;
}

int LoadCartridge(const char* fileName, int c) {
  if (c < 0 || c > 1 || !fileName) return 0;
  const CartridgeImageCheck check = CheckCartridgeImage(fileName);
  // Absent (an optional default) says nothing; a folder or a file that
  // cannot be read is a failure.
  if (check.absent) return 0;
  Step("Found %s:\n", fileName);
  if (check.noHeader || check.size == 0 || check.cannotOpen) {
    Step("  Not a valid cartridge ROM\n");
    Log(LogChannel::Media, LogLevel::Error, "Cartridge %c: cannot use '%s': %s\n", 'A' + c, fileName,
        check.problem.c_str());
    return 0;
  }
  const bool startsAtZero = check.startsAtZero, headerAtEnd = check.headerAtEnd;
  const long size = check.size;
  Step("  Cartridge %c: ", 'A' + c);
  if (!check.problem.empty()) {
    Step("FAILED\n");
    Log(LogChannel::Media, LogLevel::Error, "Cartridge %c: cannot use '%s': %s\n", 'A' + c, fileName,
        check.problem.c_str());
    return 0;
  }
  Step("%dkB %s ROM...", static_cast<int>(size / 1024),
       size > 32768 && !startsAtZero ? MapperTypeName(MapperType(c)) : "NORMAL");

  const uint32_t blocks = static_cast<uint32_t>(size / PageSize);
  uint32_t n = 1;
  while (n < blocks) n <<= 1;
  const uint32_t mask = blocks > 4 && !startsAtZero ? n - 1 : 0;

  uint8_t* image = AllocateBlock(static_cast<size_t>(n) * PageSize);
  if (!image || !LoadRomFile(fileName, size, image)) {
    Step("FAILED\n");
    return 0;
  }
  for (uint32_t i = 0; blocks + i < n; ++i)
    std::memcpy(image + (blocks + i) * PageSize, image + (blocks - n / 2 + i) * PageSize, PageSize);
  cartridgeRom[c] = image;
  cartridgeBlockMask[c] = mask;

  uint8_t** pages = slotMap[c + 1][0];
  for (int k = 0; k < 8; ++k) pages[k] = emptyPage;
  if (blocks == 1) {
    for (int k = 0; k < 8; ++k) pages[k] = Block(c, 0);
  } else if (blocks == 2) {
    for (int k = 0; k < 8; ++k) pages[k] = Block(c, k & 1);
  } else if (startsAtZero) {
    // From 0x0000 on; 32 KB repeats in the upper half, as a ROM that does not
    // decode the top address line.
    for (int k = 0; k < 8; ++k) pages[k] = Block(c, blocks == 4 ? k & 3 : k);
  } else if (blocks <= 4) {
    constexpr uint32_t layout[8] = {0, 1, 0, 1, 2, 3, 2, 3};
    for (int k = 0; k < 8; ++k) pages[k] = Block(c, layout[k]);
  } else {
    uint32_t banks[4];
    if (headerAtEnd) {
      const uint32_t b1 = (blocks - 1) & mask, b2 = (blocks - 2) & mask;
      banks[0] = b2, banks[1] = b1, banks[2] = b2, banks[3] = b1;
    } else {
      banks[0] = 0, banks[1] = mask & 1, banks[2] = mask & 2, banks[3] = mask & 3;
    }
    for (int w = 0; w < 4; ++w) {
      pages[w + 2] = Block(c, banks[w]);
      cartridgeBanks[c][w] = banks[w];
    }
  }
  for (int page = 0; page < 4; ++page) RefreshPage(page);

  const uint8_t* start = pages[2];
  Step("starts at %04Xh...OK\n", start[2] | (start[3] << 8));
  return 1;
}

uint8_t GuessMapperType(const uint8_t* image, uint32_t size) {
  int counters[6] = {2, 1, 1, 1, 0, 1};
  for (uint32_t i = 0; i + 3 <= size; ++i) {
    if (image[i] != 0x32) continue;
    switch (image[i + 1] | (image[i + 2] << 8)) {
      case 0x4000:
      case 0x8000:
      case 0xA000: ++counters[3]; break;
      case 0x5000:
      case 0x9000:
      case 0xB000: ++counters[2]; break;
      case 0x6000: ++counters[3], ++counters[4], ++counters[5]; break;
      case 0x6800:
      case 0x7800: ++counters[4]; break;
      case 0x7000: ++counters[2], ++counters[4], ++counters[5]; break;
      case 0x77FF: ++counters[5]; break;
      default: break;
    }
  }
  uint8_t best = 0;
  for (uint8_t type = 1; type < 6; ++type)
    if (counters[type] > counters[best]) best = type;
  return best;
}

void MapperWrite(uint16_t address, uint8_t value) {
  const int slot = primarySlot[address >> 14];
  if (slot != 1 && slot != 2) return;
  const int c = slot - 1;
  if ((address & 0xFF00) == 0x9800 || (address & 0xFF00) == 0xB800) {
    SoundWriteScc(address, value);
    return;
  }
  const uint32_t mask = cartridgeBlockMask[c];
  if (!cartridgeRom[c] || mask == 0) return;

  switch (MapperType(c)) {
    case 0:
      if (address >= 0x4000 && address <= 0xBFFF) SwitchBank(c, (address - 0x4000) / PageSize, value & mask, false);
      break;
    case 1:
      if (address >= 0x4000 && address <= 0xBFFF) SwitchBank(c, address < 0x8000 ? 0 : 2, (value * 2u) & mask, true);
      break;
    case 2:
      if (address == 0x5000 || address == 0x7000 || address == 0x9000 || address == 0xB000)
        SwitchBank(c, (address - 0x5000) / PageSize, value & mask, false);
      break;
    case 3:
      if (address == 0x6000 || address == 0x8000 || address == 0xA000)
        SwitchBank(c, (address - 0x4000) / PageSize, value & mask, false);
      break;
    case 4:
      if (address >= 0x6000 && address <= 0x7FFF) SwitchBank(c, (address >> 11) & 3, value & mask, false);
      break;
    case 5:
      if (address >= 0x6000 && address <= 0x7FFF) SwitchBank(c, address < 0x7000 ? 0 : 2, (value * 2u) & mask, true);
      break;
    case 6: GameMaster2Write(c, address, value, mask); break;
    default: break;
  }
}

void LoadStartupCartridges() {
  LoadStartupCartridge(machineConfig.cartridgeAFileName, 0);
  LoadStartupCartridge(machineConfig.cartridgeBFileName, 1);
  if (machineConfig.mapperTypeA == 6 || machineConfig.mapperTypeB == 6) LoadSram();

  // MSX2 and MSX2+: the first free cartridge slot takes painter.rom when
  // there is one. The main ROM's file is no cartridge and is not tried.
  if (machineConfig.model == ModelMsx) return;
  if (const int slot = FreeCartridgeSlot()) LoadCartridge("painter.rom", slot - 1);
}

bool SaveCartridgeSram() {
  if (!sramDirty || !sram) return true;
  Step("Writing GMASTER2.RAM...");
  uint8_t image[SramFileSize];
  std::memcpy(image, sram, 4096);
  std::memcpy(image + 4096, sram + 8192, 4096);
  if (WriteFileAtomically("GMASTER2.RAM", image, sizeof image)) {
    Step("OK\n");
    return true;
  }
  Step("FAILED\n");
  Log(LogChannel::Media, LogLevel::Error, "GMASTER2.RAM not written, the cartridge's SRAM is not saved: %s\n",
      LastWriteFailure());
  return false;
}

void ForgetCartridges() {
  cartridgeRom[0] = cartridgeRom[1] = nullptr;
  sram = nullptr;
}

void ClearCartridgeBlockMasks() { cartridgeBlockMask[0] = cartridgeBlockMask[1] = 0; }
