#include "cartridge/cartridge.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cartridge/mapper_table.h"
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
CartridgeExtras cartridgeExtras[2];

uint8_t& MapperTypeOf(int c) { return c == 0 ? machineConfig.mapperTypeA : machineConfig.mapperTypeB; }

namespace {
uint32_t imageBlocks[2];
}  // namespace

uint8_t* CartridgeBlock(int c, uint32_t block) { return cartridgeRom[c] + block * PageSize; }

uint32_t CartridgeBlocks(int c) { return cartridgeRom[c] ? imageBlocks[c] : 0; }

void ShowWindow(int c, int w, uint32_t bank, uint8_t* data) {
  cartridgeBanks[c][w] = bank;
  slotMap[c + 1][0][w + 2] = data;
  RefreshPage((w + 2) / 2);
}

void SwitchBank(int c, int w, uint32_t b, bool sixteen) {
  if (b == cartridgeBanks[c][w]) return;
  cartridgeBanks[c][w] = b;
  slotMap[c + 1][0][w + 2] = CartridgeBlock(c, b);
  if (sixteen) {
    cartridgeBanks[c][w + 1] = b + 1;
    slotMap[c + 1][0][w + 3] = CartridgeBlock(c, b + 1);
  }
  RefreshPage((w + 2) / 2);
}

namespace {

// The loader's steps: start-up progress on the media channel.
void Step(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Step(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(LogChannel::Media, LogLevel::Progress, format, args);
  va_end(args);
}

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
    slotMap[c + 1][0][w + 2] = CartridgeBlock(c, banks[w]);
  }
  RefreshPage(1);
  RefreshPage(2);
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

// The save file of a cartridge's SRAM: the image's name with .SRM in place
// of its extension (GAME.ROM: GAME.SRM). Empty when the name is too long.
void NameSramFile(CartridgeExtras& extras, const char* imageName) {
  extras.sramFile[0] = '\0';
  const char* slash = std::strrchr(imageName, '/');
  const char* dot = std::strrchr(imageName, '.');
  const size_t stem = dot && (!slash || dot > slash) ? static_cast<size_t>(dot - imageName) : std::strlen(imageName);
  if (stem + 5 > sizeof extras.sramFile) return;
  std::memcpy(extras.sramFile, imageName, stem);
  std::memcpy(extras.sramFile + stem, ".SRM", 5);
}

// Copies the file's bytes into every repeat of a small SRAM.
void FillSram(CartridgeExtras& extras, const uint8_t* bytes, uint32_t count, uint32_t shownBytes) {
  for (uint32_t at = 0; at < shownBytes; at += extras.sramBytes) std::memcpy(extras.sram + at, bytes, count);
}

// The battery SRAM of an ASCII SRAM type, read back from its save file. A
// file of another size is left alone and never written over.
void LoadCartridgeSram(int c, const char* imageName, const MapperRow& row) {
  CartridgeExtras& extras = cartridgeExtras[c];
  Step("  Allocating %ukB for the SRAM of cartridge %c...", row.sramBytes / 1024, 'A' + c);
  extras.sram = AllocateBlock(row.sramShownBytes);
  if (!extras.sram) {
    Step("FAILED\n");
    return;
  }
  extras.sramBytes = row.sramBytes;
  std::memset(extras.sram, 0xFF, row.sramShownBytes);
  NameSramFile(extras, imageName);
  FILE* file = extras.sramFile[0] ? std::fopen(extras.sramFile, "rb") : nullptr;
  if (!file) {
    Step("OK\n");
    return;
  }
  Step("loading %s...", extras.sramFile);
  uint8_t bytes[32768 + 1];
  const size_t count = std::fread(bytes, 1, row.sramBytes + 1, file);
  std::fclose(file);
  if (count == row.sramBytes) {
    FillSram(extras, bytes, row.sramBytes, row.sramShownBytes);
    Step("OK\n");
  } else {
    Step("FAILED (not %ukB: it is kept and not written over)\n", row.sramBytes / 1024);
    extras.sramFile[0] = '\0';
  }
}

// What a type needs beside its banks: SRAM, the NEO segments (the first
// 32 KB from 0x4000, as the ASCII types start), the SCC's window.
void SetUpMapperExtras(int c, const char* imageName) {
  const uint8_t type = MapperTypeOf(c);
  const MapperRow& row = MapperRowOf(type);
  if (row.sramBytes) LoadCartridgeSram(c, imageName, row);
  CartridgeExtras& extras = cartridgeExtras[c];
  if (type == MapperNeo8) {
    constexpr uint16_t initial[6] = {0, 1, 0, 1, 2, 3};
    std::memcpy(extras.neoSegments, initial, sizeof initial);
    ShowNeoSegments(c);
  } else if (type == MapperNeo16) {
    constexpr uint16_t initial[3] = {0, 0, 1};
    std::memcpy(extras.neoSegments, initial, sizeof initial);
    ShowNeoSegments(c);
  } else if (type == MapperKonamiScc) {
    extras.sccPage = AllocateBlock(PageSize);
    if (!extras.sccPage) Step("  Cartridge %c: no memory for the SCC's window\n", 'A' + c);
  }
}

// The first cartridge slot (1, then 2) whose page 0x4000 is still empty, or 0.
int FreeCartridgeSlot() {
  for (int slot = 1; slot <= 2; ++slot)
    if (slotMap[slot][0][2] == emptyPage) return slot;
  return 0;
}

void LoadStartupCartridge(const char* fileName, int c) {
  if (!fileName || !LoadCartridge(fileName, c)) return;
  uint8_t& type = MapperTypeOf(c);
  if (cartridgeBlockMask[c] < 7) return;
  if (MapperTypeIsGuessed(type)) {
    type = GuessMapperType(cartridgeRom[c], (cartridgeBlockMask[c] + 1) * PageSize);
    Step("  Cartridge %c: Guessed %s\n", 'A' + c, MapperTypeName(type));
  }
  if (type == MapperGeneric16) SetSixteenKilobyteBanks(c);
  SetUpMapperExtras(c, fileName);
}

// Writes one cartridge's SRAM to its save file (a small SRAM once, not its repeats).
bool SaveExtrasSram(CartridgeExtras& extras) {
  if (!extras.sram || !extras.sramDirty || !extras.sramFile[0]) return true;
  Step("Writing %s...", extras.sramFile);
  const bool written = WriteFileAtomically(extras.sramFile, extras.sram, extras.sramBytes);
  if (written) extras.sramDirty = false;
  Step(written ? "OK\n" : "FAILED\n");
  if (!written)
    Log(LogChannel::Media, LogLevel::Error, "%s not written, the cartridge's SRAM is not saved: %s\n", extras.sramFile,
        LastWriteFailure());
  return written;
}

}  // namespace

const char* MapperTypeName(uint8_t type) { return MapperRowOf(type).name; }

bool MapperTypeIsGuessed(uint8_t type) { return type == MapperUnknown || type >= MapperTypeCount; }

bool MapperTypeFromName(const char* name, uint8_t& type) {
  for (uint8_t t = 0; t < MapperTypeCount; ++t) {
    if (strcasecmp(name, mapperRows[t].name) == 0) {
      type = t;
      return true;
    }
  }
  return false;
}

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
  // An image that is not whole 8 KB blocks (a dump without its trailing
  // 0xFF bytes) is padded with 0xFF to the next block. An image laid out from
  // 0x0000 holds 32 to 64 KB: code for page 0 and the header in page 1, and
  // up to two more pages.
  const long padded = (check.size + PageSize - 1) / PageSize * PageSize;
  if (check.startsAtZero && (padded < 32768 || padded > 65536))
    check.problem = "an image with its header at 4000h holds 32 to 64 KB, not " + std::to_string(padded / 1024) + " KB";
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
  const long padded = (size + PageSize - 1) / PageSize * PageSize;
  if (!check.problem.empty()) {
    Step("FAILED\n");
    Log(LogChannel::Media, LogLevel::Error, "Cartridge %c: cannot use '%s': %s\n", 'A' + c, fileName,
        check.problem.c_str());
    return 0;
  }
  Step("%dkB %s ROM", static_cast<int>(padded / 1024),
       padded > 32768 && !startsAtZero ? MapperTypeName(MapperTypeOf(c)) : "NORMAL");
  if (padded != size) Step(" (%ld bytes, padded with FFh)", size);
  Step("...");

  const uint32_t blocks = static_cast<uint32_t>(padded / PageSize);
  uint32_t n = 1;
  while (n < blocks) n <<= 1;
  const uint32_t mask = blocks > 4 && !startsAtZero ? n - 1 : 0;

  uint8_t* image = AllocateBlock(static_cast<size_t>(n) * PageSize);
  if (!image || !LoadRomFile(fileName, size, image)) {
    Step("FAILED\n");
    return 0;
  }
  std::memset(image + size, 0xFF, static_cast<size_t>(padded - size));
  for (uint32_t i = 0; blocks + i < n; ++i)
    std::memcpy(image + (blocks + i) * PageSize, image + (blocks - n / 2 + i) * PageSize, PageSize);
  cartridgeRom[c] = image;
  cartridgeBlockMask[c] = mask;
  imageBlocks[c] = n;

  uint8_t** pages = slotMap[c + 1][0];
  for (int k = 0; k < 8; ++k) pages[k] = emptyPage;
  if (blocks == 1) {
    for (int k = 0; k < 8; ++k) pages[k] = CartridgeBlock(c, 0);
  } else if (blocks == 2) {
    for (int k = 0; k < 8; ++k) pages[k] = CartridgeBlock(c, k & 1);
  } else if (startsAtZero) {
    // From 0x0000 on; 32 KB repeats in the upper half, as a ROM that does not
    // decode the top address line.
    for (int k = 0; k < 8; ++k) pages[k] = CartridgeBlock(c, blocks == 4 ? k & 3 : k);
  } else if (blocks <= 4) {
    constexpr uint32_t layout[8] = {0, 1, 0, 1, 2, 3, 2, 3};
    for (int k = 0; k < 8; ++k) pages[k] = CartridgeBlock(c, layout[k]);
  } else {
    uint32_t banks[4];
    if (headerAtEnd) {
      const uint32_t b1 = (blocks - 1) & mask, b2 = (blocks - 2) & mask;
      banks[0] = b2, banks[1] = b1, banks[2] = b2, banks[3] = b1;
    } else {
      banks[0] = 0, banks[1] = mask & 1, banks[2] = mask & 2, banks[3] = mask & 3;
    }
    for (int w = 0; w < 4; ++w) {
      pages[w + 2] = CartridgeBlock(c, banks[w]);
      cartridgeBanks[c][w] = banks[w];
    }
  }
  for (int page = 0; page < 4; ++page) RefreshPage(page);

  const uint8_t* start = pages[2];
  Step("starts at %04Xh...OK\n", start[2] | (start[3] << 8));
  return 1;
}

namespace {

constexpr uint16_t TypeBit(int type) { return static_cast<uint16_t>(1u << type); }

// The stores LD (nn),A that the guess counts, and the types each counts for.
struct StoreSign {
  uint16_t address;
  uint16_t types;
};
constexpr uint16_t Konami5 = TypeBit(MapperKonami5), Konami4 = TypeBit(MapperKonami4);
constexpr uint16_t Ascii8 = TypeBit(MapperAscii8), Ascii16 = TypeBit(MapperAscii16);
constexpr uint16_t Neo8 = TypeBit(MapperNeo8), Neo16 = TypeBit(MapperNeo16);
// clang-format off
constexpr StoreSign StoreSigns[] = {
    {0x4000, Konami4}, {0x8000, Konami4}, {0xA000, Konami4},
    {0x5000, Konami5 | Neo8 | Neo16}, {0x9000, Konami5}, {0xB000, Konami5},
    {0x6000, Konami4 | Ascii8 | Ascii16 | Neo8 | Neo16},
    {0x6800, Ascii8 | Neo8}, {0x7800, Ascii8 | Neo8},
    {0x7000, Konami5 | Ascii8 | Ascii16 | Neo8 | Neo16},
    {0x77FF, Ascii16},
    {0x5800, Neo8},
    // The high bytes of the NEO segment registers: no other type stores there.
    {0x5001, Neo8 | Neo16}, {0x6001, Neo8 | Neo16}, {0x7001, Neo8 | Neo16},
    {0x5801, Neo8}, {0x6801, Neo8}, {0x7801, Neo8},
};
// clang-format on
constexpr int SignCount = sizeof StoreSigns / sizeof StoreSigns[0];
constexpr int NeoSignsFrom = 12;  // StoreSigns from here on are NEO high bytes

// The types the guess chooses from, with their starting counts; on equal
// counts, after the count of stores that only one type makes, the earlier
// in `specificity` wins.
constexpr uint8_t Candidates[] = {MapperGeneric8, MapperGeneric16, MapperKonami5, MapperKonami4,
                                  MapperAscii8,   MapperAscii16,   MapperNeo8,    MapperNeo16};
constexpr int StartingCount(uint8_t type) {
  return type == MapperGeneric8 ? 2 : type == MapperAscii8 || type == MapperNeo8 || type == MapperNeo16 ? 0 : 1;
}
constexpr int Specificity(uint8_t type) {
  constexpr uint8_t order[] = {MapperNeo16,   MapperNeo8,   MapperKonami5,   MapperKonami4,
                               MapperAscii16, MapperAscii8, MapperGeneric16, MapperGeneric8};
  for (int i = 0; i < 8; ++i)
    if (order[i] == type) return i;
  return 8;
}

}  // namespace

uint8_t GuessMapperType(const uint8_t* image, uint32_t size) {
  uint32_t stores[SignCount] = {};
  for (uint32_t i = 0; i + 3 <= size; ++i) {
    if (image[i] != 0x32) continue;
    const uint16_t nn = static_cast<uint16_t>(image[i + 1] | (image[i + 2] << 8));
    for (int s = 0; s < SignCount; ++s)
      if (StoreSigns[s].address == nn) ++stores[s];
  }
  auto storesAt = [&stores](uint16_t address) {
    for (int s = 0; s < SignCount; ++s)
      if (StoreSigns[s].address == address) return stores[s];
    return 0u;
  };
  // 0x9000 switches the SCC on as well: it is a Konami bank store only beside
  // stores to the other three Konami bank registers. The NEO types count only
  // where the image stores a segment register's high byte.
  const bool konamiBanks = storesAt(0x5000) && storesAt(0x7000) && storesAt(0xB000);
  bool neo = false;
  for (int s = NeoSignsFrom; s < SignCount; ++s) neo = neo || stores[s] > 0;

  uint32_t total[MapperTypeCount] = {}, exclusive[MapperTypeCount] = {};
  for (uint8_t type : Candidates) total[type] = StartingCount(type);
  for (int s = 0; s < SignCount; ++s) {
    uint16_t types = StoreSigns[s].types;
    if (StoreSigns[s].address == 0x9000 && !konamiBanks) types = 0;
    if (!neo) types &= static_cast<uint16_t>(~(Neo8 | Neo16));
    for (uint8_t type : Candidates)
      if (types & TypeBit(type)) total[type] += stores[s];
    if (types && !(types & (types - 1)))
      for (uint8_t type : Candidates)
        if (types == TypeBit(type)) exclusive[type] += stores[s];
  }
  // GENERIC/8kB stands unless another type has more; between the others a
  // tie goes to the type whose stores are the more specific.
  uint8_t best = MapperGeneric8;
  for (uint8_t type : Candidates) {
    if (type == MapperGeneric8) continue;
    const bool more = total[type] > total[best];
    const bool tie = total[type] == total[best] && best != MapperGeneric8;
    const bool moreSpecific = exclusive[type] > exclusive[best] ||
                              (exclusive[type] == exclusive[best] && Specificity(type) < Specificity(best));
    if (more || (tie && moreSpecific)) best = type;
  }
  return best;
}

void MapperWrite(uint16_t address, uint8_t value) {
  const int slot = primarySlot[address >> 14];
  if (slot != 1 && slot != 2) return;
  const int c = slot - 1;
  const MapperRow& row = MapperRowOf(MapperTypeOf(c));
  if (row.sccWindows && ((address & 0xFF00) == 0x9800 || (address & 0xFF00) == 0xB800)) {
    SoundWriteScc(address, value);
    return;
  }
  const uint32_t mask = cartridgeBlockMask[c];
  if (!cartridgeRom[c] || (mask == 0 && !row.unbanked) || !row.write) return;
  if ((address < 0x4000 || address > 0xBFFF) && !row.everyPage) return;
  row.write(c, address, value, mask);
}

void LoadStartupCartridges() {
  LoadStartupCartridge(machineConfig.cartridgeAFileName, 0);
  LoadStartupCartridge(machineConfig.cartridgeBFileName, 1);
  if (machineConfig.sccCartridge) InsertSccCartridge(machineConfig.sccCartridge == 2);
  if (machineConfig.fmPacCartridge) InsertFmPacCartridge();
  if (machineConfig.mapperTypeA == MapperGameMaster2 || machineConfig.mapperTypeB == MapperGameMaster2) LoadSram();

  // MSX2 and MSX2+: the first free cartridge slot takes painter.rom when
  // there is one. The main ROM's file is no cartridge and is not tried.
  if (machineConfig.model == ModelMsx) return;
  if (const int slot = FreeCartridgeSlot()) LoadCartridge("painter.rom", slot - 1);
}

bool InsertSccCartridge(bool sccPlus) {
  if (cartridgeRom[1]) {
    Step("  Cartridge B: holds an image, no room for the %s cartridge\n", sccPlus ? "SCC-I" : "SCC");
    return false;
  }
  // The SCC cartridge has no ROM: 64 KB of 0xFF, enough blocks for the bank
  // registers. The SCC-I's 128 KB are RAM.
  Step(sccPlus ? "  Cartridge B: SCC-I sound cartridge with 128kB RAM..." : "  Cartridge B: SCC sound cartridge...");
  const uint32_t Blocks = sccPlus ? 16 : 8;
  uint8_t* image = AllocateBlock(Blocks * PageSize);
  CartridgeExtras& extras = cartridgeExtras[1];
  extras.sccPage = AllocateBlock(PageSize);
  if (!image || !extras.sccPage) {
    Step("FAILED\n");
    return false;
  }
  std::memset(image, 0xFF, Blocks * PageSize);
  cartridgeRom[1] = image;
  cartridgeBlockMask[1] = Blocks - 1;
  imageBlocks[1] = Blocks;
  machineConfig.mapperTypeB = sccPlus ? MapperSccPlus : MapperKonamiScc;
  for (int w = 0; w < 4; ++w) extras.sccPlusBanks[w] = static_cast<uint8_t>(w);
  uint8_t** pages = slotMap[2][0];
  for (int k = 0; k < 8; ++k) pages[k] = emptyPage;
  for (int w = 0; w < 4; ++w) ShowWindow(1, w, static_cast<uint32_t>(w), CartridgeBlock(1, static_cast<uint32_t>(w)));
  Step("OK\n");
  return true;
}

bool InsertFmPacCartridge() {
  const int c = cartridgeRom[1] ? 0 : 1;
  if (cartridgeRom[c]) {
    Step("  Both cartridge slots hold an image, no room for the FM-PAC\n");
    return false;
  }
  MapperTypeOf(c) = MapperFmPac;
  if (!LoadCartridge("fmpac.rom", c)) {
    Step("  Cartridge %c: no FM-PAC without fmpac.rom\n", 'A' + c);
    MapperTypeOf(c) = MapperUnknown;
    return false;
  }
  // The FM-PAC answers at 0x4000-0x7FFF only, its 16 KB bank 0 first.
  uint8_t** pages = slotMap[c + 1][0];
  for (int k = 0; k < 8; ++k) pages[k] = emptyPage;
  cartridgeBanks[c][0] = 0;
  cartridgeBanks[c][1] = 1;
  pages[2] = CartridgeBlock(c, 0);
  pages[3] = CartridgeBlock(c, 1);
  for (int page = 0; page < 4; ++page) RefreshPage(page);
  LoadCartridgeSram(c, "PAC.ROM", MapperRowOf(MapperFmPac));
  return true;
}

bool SaveCartridgeSram() {
  bool saved = true;
  if (sramDirty && sram) {
    Step("Writing GMASTER2.RAM...");
    uint8_t image[SramFileSize];
    std::memcpy(image, sram, 4096);
    std::memcpy(image + 4096, sram + 8192, 4096);
    if (WriteFileAtomically("GMASTER2.RAM", image, sizeof image)) {
      sramDirty = false;
      Step("OK\n");
    } else {
      Step("FAILED\n");
      Log(LogChannel::Media, LogLevel::Error, "GMASTER2.RAM not written, the cartridge's SRAM is not saved: %s\n",
          LastWriteFailure());
      saved = false;
    }
  }
  for (CartridgeExtras& extras : cartridgeExtras) saved = SaveExtrasSram(extras) && saved;
  return saved;
}

void ForgetCartridges() {
  cartridgeRom[0] = cartridgeRom[1] = nullptr;
  sram = nullptr;
  std::memset(cartridgeExtras, 0, sizeof cartridgeExtras);
}

void RebuildCartridgeWindows() {
  for (int c = 0; c < 2; ++c) {
    const uint32_t mask = cartridgeBlockMask[c];
    if (!cartridgeRom[c] || (mask == 0 && MapperTypeOf(c) != MapperFmPac)) continue;
    const uint8_t type = MapperTypeOf(c);
    if (type == MapperNeo8 || type == MapperNeo16) {
      ShowNeoSegments(c);
      continue;
    }
    if (type == MapperFmPac) {
      uint8_t* base = cartridgeExtras[c].sram;
      const uint32_t low = cartridgeBanks[c][1] - 1;
      ShowWindow(c, 0, cartridgeBanks[c][0],
                 (cartridgeBanks[c][0] & SramWindowMark) && base ? base : CartridgeBlock(c, low & mask));
      continue;
    }
    if (MapperRowOf(type).sramBytes) {
      for (int w = 0; w < 4; ++w) {
        const uint32_t bank = cartridgeBanks[c][w];
        uint8_t* base = cartridgeExtras[c].sram;
        if (bank & SramWindowMark)
          ShowWindow(c, w, bank, base ? base + (bank & 3) * PageSize : emptyPage);
        else
          ShowWindow(c, w, bank & mask, CartridgeBlock(c, bank & mask));
      }
    }
    if (type == MapperKonamiScc || type == MapperSccPlus) ShowSccWindow(c);
  }
}

void ClearCartridgeBlockMasks() { cartridgeBlockMask[0] = cartridgeBlockMask[1] = 0; }
