// Cartridge loading, mapper guessing, bank switching and the Game Master 2 SRAM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cartridge/cartridge.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "memory/memory.h"
#include "sound/scc.h"
#include "sound/sound.h"
#include "support/state_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr int Kb = 1024;
constexpr int Marker = 0x100;  // offset in each 8 KB block of its block number

// An image of `size` bytes whose block k holds k at offset Marker, with the
// "AB" header and start address 0x4010 at `header` (or no header at all).
std::vector<uint8_t> Image(int size, int header = 0) {
  std::vector<uint8_t> image(size, 0);
  for (int block = 0; block * PageSize < size; ++block) image[block * PageSize + Marker] = static_cast<uint8_t>(block);
  if (header >= 0) {
    image[header] = 'A';
    image[header + 1] = 'B';
    image[header + 2] = 0x10;
    image[header + 3] = 0x40;
  }
  return image;
}

// Stores LD (nn),A for every address, `times` times each.
void AddStores(std::vector<uint8_t>& image, std::initializer_list<uint16_t> addresses, int times, int at = 0x2000) {
  for (int t = 0; t < times; ++t)
    for (uint16_t nn : addresses) {
      image[at++] = 0x32;
      image[at++] = nn & 0xFF;
      image[at++] = nn >> 8;
      image[at++] = 0x00;
    }
}

class Cartridge : public testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vexa-cartridge-" + std::to_string(getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    machineConfig = MachineConfig();
    machineConfig.verbose = 1;
    sramDirty = false;
    diskRomPresent = false;
    ForgetCartridges();
    ClearCartridgeBlockMasks();
    emptyPage = AllocateBlock(SegmentSize);
    std::memset(emptyPage, 0xFF, SegmentSize);
    for (auto& slot : slotMap)
      for (auto& sub : slot)
        for (auto& page : sub) page = emptyPage;
    ramData = AllocateBlock(4 * SegmentSize);
    ramSegmentMask = 3;
    MemoryMapReset(true);
    cartridgeWriteHook = MapperWrite;
  }
  void TearDown() override {
    machineConfig.verbose = 0;
    sramDirty = false;
    StopMachine();  // frees every block
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  static void Save(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static std::vector<uint8_t> ReadBack(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Loads an image into slot c and returns what the loader printed.
  // What it said on standard error is kept in `errors`.
  static std::string Load(const std::vector<uint8_t>& image, int c = 0, const char* name = "GAME.ROM") {
    Save(name, image);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result = LoadCartridge(name, c);
    errors = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
  // The block number page k of cartridge slot c shows, or -1 for the empty page.
  static int PageBlock(int c, int k) {
    const uint8_t* page = slotMap[c + 1][0][k];
    return page == emptyPage ? -1 : page[Marker];
  }
  static std::vector<int> Pages(int c = 0) {
    std::vector<int> blocks;
    for (int k = 0; k < 8; ++k) blocks.push_back(PageBlock(c, k));
    return blocks;
  }
  // Cartridge slot 1 (or 2) in the pages 0x4000-0xBFFF.
  static void SelectCartridge(int slot = 1) { SetPrimarySlots(static_cast<uint8_t>(slot << 2 | slot << 4)); }
  static int Visible(uint16_t address) { return MemoryRead(static_cast<uint16_t>((address & 0xE000) | Marker)); }

  static inline int result = 0;
  static inline std::string errors;
  fs::path previous, folder;
};

TEST_F(Cartridge, PageLayouts) {
  const struct {
    int sizeKb;
    int header;
    std::vector<int> pages;
    uint32_t mask;
  } cases[] = {
      {8, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {16, 0, {0, 1, 0, 1, 0, 1, 0, 1}, 0},
      {24, 0, {0, 1, 0, 1, 2, 1, 2, 1}, 0},  // block 3 mirrors block 1
      {32, 0, {0, 1, 0, 1, 2, 3, 2, 3}, 0},
      {32, 0x4000, {0, 1, 2, 3, 0, 1, 2, 3}, 0},  // starts at 0x0000, repeated from 0x8000
      {48, 0x4000, {0, 1, 2, 3, 4, 5, 2, 3}, 0},  // starts at 0x0000, blocks 6 and 7 mirror 2 and 3
      {64, 0x4000, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {40, 0, {-1, -1, 0, 1, 2, 3, -1, -1}, 7},
      {128, 0, {-1, -1, 0, 1, 2, 3, -1, -1}, 15},
      {128, 128 * Kb - 16 * Kb, {-1, -1, 14, 15, 14, 15, -1, -1}, 15},  // header in the last 16 KB
      {40, 40 * Kb - 16 * Kb, {-1, -1, 3, 4, 3, 4, -1, -1}, 7},
  };
  for (const auto& c : cases) {
    const std::string out = Load(Image(c.sizeKb * Kb, c.header));
    ASSERT_EQ(result, 1) << c.sizeKb << " KB: " << out;
    EXPECT_EQ(Pages(), c.pages) << c.sizeKb << " KB, header at " << c.header;
    EXPECT_EQ(cartridgeBlockMask[0], c.mask) << c.sizeKb << " KB";
  }
}

TEST_F(Cartridge, HeaderAtTheEndSetsTheBanksToTheLast16Kb) {
  Load(Image(256 * Kb, 256 * Kb - 16 * Kb), 1);
  EXPECT_EQ(std::vector<int>(cartridgeBanks[1], cartridgeBanks[1] + 4), (std::vector<int>{30, 31, 30, 31}));
  EXPECT_EQ(PageBlock(1, 2), 30);
}

// A 4 MB image has 512 blocks: bank numbers above 255 must not be cut to a
// byte, or a later switch to the block they alias is taken for no change.
TEST_F(Cartridge, FourMegabyteImagesKeepBankNumbersAbove255) {
  std::vector<uint8_t> image = Image(4096 * Kb, 4096 * Kb - 16 * Kb);
  for (int block = 0; block < 512; ++block) image[block * PageSize + Marker + 1] = static_cast<uint8_t>(block >> 8);
  Load(image);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(cartridgeBlockMask[0], 511u);
  auto shown = [](int k) { return slotMap[1][0][k][Marker] | (slotMap[1][0][k][Marker + 1] << 8); };
  EXPECT_EQ(shown(2), 510);
  EXPECT_EQ(shown(3), 511);
  EXPECT_EQ(cartridgeBanks[0][1], 511u);
  machineConfig.mapperTypeA = 0;
  SelectCartridge();
  MapperWrite(0x6000, 0xFF);  // block 255, not the 511 already shown
  EXPECT_EQ(shown(3), 255);
  machineConfig.mapperTypeA = 5;
  MapperWrite(0x7000, 0xFF);  // ASCII/16kB: blocks 510 and 511 at 0x8000
  EXPECT_EQ(shown(4), 510);
  EXPECT_EQ(shown(5), 511);
  EXPECT_EQ(cartridgeBanks[0][2], 510u);
  MapperWrite(0x6000, 0x7F);  // blocks 254 and 255 at 0x4000
  EXPECT_EQ(shown(2), 254);
}

TEST_F(Cartridge, LoaderMessages) {
  // A failure also says why on standard error.
  const std::string notImage =
      "Cartridge A: cannot use 'GAME.ROM': not a cartridge image (no \"AB\" header at 0, "
      "4000h or in the last 16 KB)\n";
  const struct {
    std::vector<uint8_t> image;
    int result;
    const char* out;
    std::string error;
  } cases[] = {
      {Image(16 * Kb), 1, "Found GAME.ROM:\n  Cartridge A: 16kB NORMAL ROM...starts at 4010h...OK\n", ""},
      {Image(128 * Kb), 1, "Found GAME.ROM:\n  Cartridge A: 128kB UNKNOWN ROM...starts at 4010h...OK\n", ""},
      {Image(48 * Kb, 0x4000), 1, "Found GAME.ROM:\n  Cartridge A: 48kB NORMAL ROM...starts at 4010h...OK\n", ""},
      {Image(32 * Kb, -1), 0, "Found GAME.ROM:\n  Not a valid cartridge ROM\n", notImage},
      {Image(32 * Kb, 0x4000), 1, "Found GAME.ROM:\n  Cartridge A: 32kB NORMAL ROM...starts at 4010h...OK\n", ""},
      {Image(24 * Kb, 0x4000), 0, "Found GAME.ROM:\n  Cartridge A: FAILED\n",
       "Cartridge A: cannot use 'GAME.ROM': an image with its header at 4000h holds 32 to 64 KB, not 24 KB\n"},
      {Image(80 * Kb, 0x4000), 0, "Found GAME.ROM:\n  Cartridge A: FAILED\n",
       "Cartridge A: cannot use 'GAME.ROM': an image with its header at 4000h holds 32 to 64 KB, not 80 KB\n"},
      // Not whole 8 KB blocks: padded with 0xFF to the next block.
      {Image(18486), 1,
       "Found GAME.ROM:\n  Cartridge A: 24kB NORMAL ROM (18486 bytes, padded with FFh)...starts at 4010h...OK\n", ""},
      {Image(27699, 0x4000), 1,
       "Found GAME.ROM:\n  Cartridge A: 32kB NORMAL ROM (27699 bytes, padded with FFh)...starts at 4010h...OK\n", ""},
      {Image(24000, 0x4000), 0, "Found GAME.ROM:\n  Cartridge A: FAILED\n",  // from 0x0000, padded still under 32 KB
       "Cartridge A: cannot use 'GAME.ROM': an image with its header at 4000h holds 32 to 64 KB, not 24 KB\n"},
      {std::vector<uint8_t>{'A'}, 0, "Found GAME.ROM:\n  Not a valid cartridge ROM\n", notImage},
      {std::vector<uint8_t>{}, 0, "Found GAME.ROM:\n  Not a valid cartridge ROM\n",
       "Cartridge A: cannot use 'GAME.ROM': it is empty\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.image), c.out);
    EXPECT_EQ(result, c.result) << c.out;
    EXPECT_EQ(errors, c.error) << c.out;
  }
  machineConfig.mapperTypeB = 2;
  EXPECT_EQ(Load(Image(128 * Kb), 1), "Found GAME.ROM:\n  Cartridge B: 128kB KONAMI5/8kB ROM...starts at 4010h...OK\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadCartridge("MISSING.ROM", 0), 0);
  EXPECT_EQ(LoadCartridge("GAME.ROM", 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Cartridge, GuessedTypes) {
  const struct {
    std::initializer_list<uint16_t> stores;
    int times;
    uint8_t type;
  } cases[] = {
      {{}, 0, 0},
      {{0x5000, 0x7000, 0x9000, 0xB000}, 10, 2},
      {{0x4000, 0x8000, 0xA000}, 1, 3},
      {{0x6800, 0x7800}, 2, 4},
      {{0x77FF}, 2, 5},
      {{0x6000}, 2, 3},          // counters 2, 1, 1, 3, 2, 3: the lower type wins the tie
      {{0x5000, 0x4000}, 2, 2},  // counters 2, 1, 3, 3, 0, 1
      {{0x7000}, 1, 0},          // 2, 1, 2, 1, 1, 2: nothing beats type 0
      // 0x9000 also switches the SCC on: a Konami sign only beside 0x5000, 0x7000 and 0xB000.
      {{0x6000, 0x6800, 0x7000, 0x7800, 0x9000, 0x9000, 0x9000}, 3, 4},
      {{0x9000, 0x9000, 0x9000}, 2, 0},
      // Counters 2, 1, 3, 1, 3, 2: ASCII8's stores at 0x6800 are its own, KONAMI5's only one.
      {{0x6800, 0x6800, 0x5000, 0x7000}, 1, 4},
      {{0x5000, 0x5001, 0x6000, 0x6001, 0x7000, 0x7001}, 2, 13},  // NEO8 counts as much: NEO16 is the narrower
      {{0x5000, 0x5001, 0x5800, 0x5801, 0x6000, 0x6001, 0x6800, 0x6801, 0x7000, 0x7001, 0x7800, 0x7801}, 1, 12},
      {{0x5000, 0x5800, 0x6000, 0x6800, 0x7000, 0x7800}, 2, 4},  // without a high byte, not NEO
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = Image(128 * Kb);
    AddStores(image, c.stores, c.times);
    EXPECT_EQ(GuessMapperType(image.data(), static_cast<uint32_t>(image.size())), c.type)
        << c.stores.size() << " addresses from " << std::hex << *c.stores.begin() << ", " << c.times << " times";
  }
  const uint8_t store[3] = {0x32, 0x00, 0x50};
  EXPECT_EQ(GuessMapperType(store, 2), 0);  // too short to hold an instruction
  EXPECT_EQ(GuessMapperType(store, 0), 0);
}

TEST_F(Cartridge, StartUpGuessesLargeImagesAndSets16KbBanks) {
  std::vector<uint8_t> konami = Image(128 * Kb);
  AddStores(konami, {0x5000, 0x7000, 0x9000, 0xB000}, 10);
  Save("CARTA.ROM", konami);
  Save("CARTB.ROM", Image(256 * Kb));
  machineConfig.mapperTypeB = 1;
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  Cartridge A: Guessed KONAMI5/8kB\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Cartridge B: Guessed"), std::string::npos) << out;
  EXPECT_EQ(machineConfig.mapperTypeA, 2);
  EXPECT_EQ(Pages(1), (std::vector<int>{-1, -1, 0, 1, 30, 31, -1, -1}));
  EXPECT_EQ(std::vector<int>(cartridgeBanks[1], cartridgeBanks[1] + 4), (std::vector<int>{0, 1, 30, 31}));
}

TEST_F(Cartridge, SmallImagesAreNotGuessed) {
  Save("CARTA.ROM", Image(32 * Kb));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Guessed"), std::string::npos);
  EXPECT_EQ(machineConfig.mapperTypeA, 7);
}

// Bank switches per type on a 256 KB image (mask 31) in slot 1.
TEST_F(Cartridge, BankSwitchesPerType) {
  const struct {
    uint8_t type;
    uint16_t address;
    uint8_t value;
    std::vector<int> windows;  // blocks at 0x4000, 0x6000, 0x8000, 0xA000 afterwards
  } cases[] = {
      {0, 0x4000, 5, {5, 1, 2, 3}},   {0, 0xBFFF, 0x27, {0, 1, 2, 7}},
      {0, 0x9800, 5, {0, 1, 2, 3}},  // the SCC's window never switches a bank
      {1, 0x8000, 5, {0, 1, 10, 11}}, {1, 0x7FFF, 3, {6, 7, 2, 3}},
      {2, 0x5000, 9, {9, 1, 2, 3}},   {2, 0xB000, 4, {0, 1, 2, 4}},
      {2, 0x5001, 9, {0, 1, 2, 3}},   {3, 0x6000, 9, {0, 9, 2, 3}},
      {3, 0xA000, 40, {0, 1, 2, 8}},  {3, 0x6001, 9, {0, 1, 2, 3}},
      {3, 0x7000, 9, {0, 1, 2, 3}},   {3, 0x4000, 9, {0, 1, 2, 3}},
      {4, 0x6000, 9, {9, 1, 2, 3}},   {4, 0x6FFF, 9, {0, 9, 2, 3}},
      {4, 0x7000, 9, {0, 1, 9, 3}},   {4, 0x7800, 9, {0, 1, 2, 9}},
      {4, 0x5FFF, 9, {0, 1, 2, 3}},   {5, 0x6000, 2, {4, 5, 2, 3}},
      {5, 0x77FF, 3, {0, 1, 6, 7}},   {5, 0x8000, 3, {0, 1, 2, 3}},
      {7, 0x6000, 9, {0, 1, 2, 3}},   {200, 0x4000, 9, {0, 1, 2, 3}},
  };
  Save("GAME.ROM", Image(256 * Kb));
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(LoadCartridge("GAME.ROM", 0), 1);
    testing::internal::GetCapturedStdout();
    machineConfig.mapperTypeA = c.type;
    SelectCartridge();
    MapperWrite(c.address, c.value);
    std::vector<int> windows, visible;
    for (int w = 0; w < 4; ++w) {
      windows.push_back(PageBlock(0, w + 2));
      visible.push_back(Visible(static_cast<uint16_t>(0x4000 + w * PageSize)));
    }
    EXPECT_EQ(windows, c.windows) << "type " << int(c.type) << " write " << std::hex << c.address;
    EXPECT_EQ(visible, c.windows) << "type " << int(c.type) << " write " << std::hex << c.address;
  }
}

// Whatever is written where, every window shows a whole 8 KB block of the
// image, an SRAM half or the empty page.
TEST_F(Cartridge, AnyWriteKeepsTheWindowsInsideTheImage) {
  sram = AllocateBlock(SramSize);
  std::memset(sram, 0xFF, SramSize);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int sizeKb : {40, 128, 256}) {
    for (int header : {0, sizeKb * Kb - 16 * Kb}) {
      Load(Image(sizeKb * Kb, header));
      ASSERT_EQ(result, 1);
      const uint32_t blocks = cartridgeBlockMask[0] + 1;
      for (uint8_t type = 0; type <= 7; ++type) {
        machineConfig.mapperTypeA = type;
        SelectCartridge();
        for (int i = 0; i < 4000; ++i) {
          MapperWrite(static_cast<uint16_t>(0x4000 + next() % 0x8000), static_cast<uint8_t>(next()));
          if (i % 3 == 0)
            MapperWrite(static_cast<uint16_t>(0x5000 + 0x1000 * (next() % 7)), static_cast<uint8_t>(next()));
        }
        for (int k = 0; k < 8; ++k) {
          const uint8_t* page = slotMap[1][0][k];
          const bool inImage = page >= cartridgeRom[0] && page < cartridgeRom[0] + blocks * PageSize &&
                               (page - cartridgeRom[0]) % PageSize == 0;
          const bool inSram = page == sram || page == sram + 8192;
          ASSERT_TRUE(inImage || inSram || page == emptyPage) << sizeKb << " KB, type " << int(type) << ", page " << k;
        }
        EXPECT_EQ(emptyPage[0x123], 0xFF);
      }
    }
  }
}

TEST_F(Cartridge, BanksOutsideTheSelectedSlotChangeOnlyTheSlotMap) {
  Load(Image(128 * Kb));
  machineConfig.mapperTypeA = 4;
  SetPrimarySlots(1 << 2);  // cartridge in 0x4000-0x7FFF, slot 0 in 0x8000-0xBFFF
  const uint8_t before = MemoryRead(0xA000 | Marker);
  MapperWrite(0x7800, 6);
  EXPECT_EQ(PageBlock(0, 5), 6);
  EXPECT_EQ(MemoryRead(0xA000 | Marker), before);
  SelectCartridge();
  EXPECT_EQ(Visible(0xA000), 6);
}

TEST_F(Cartridge, WritesNeedTheCartridgeSlotAndABankedImage) {
  Load(Image(32 * Kb));  // mask 0: no bank switching
  machineConfig.mapperTypeA = 0;
  SelectCartridge();
  MapperWrite(0x4000, 1);
  EXPECT_EQ(Pages(), (std::vector<int>{0, 1, 0, 1, 2, 3, 2, 3}));
  Load(Image(128 * Kb), 1);
  machineConfig.mapperTypeB = 0;
  MapperWrite(0x4000, 5);  // slot 1 is selected, cartridge B is in slot 2
  EXPECT_EQ(PageBlock(1, 2), 0);
  SelectCartridge(2);
  MapperWrite(0x4000, 5);
  EXPECT_EQ(PageBlock(1, 2), 5);
}

TEST_F(Cartridge, GameMaster2SramWindows) {
  machineConfig.mapperTypeA = 6;
  Save("CARTA.ROM", Image(128 * Kb));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Found CARTA.ROM:\n  Cartridge A: 128kB GMASTER2/SRAM ROM...starts at 4010h...OK\n"
            "  Allocating 16kB for GameMaster2 SRAM...OK\n");
  ASSERT_NE(sram, nullptr);
  SelectCartridge();
  MapperWrite(0xA000, 0x30);  // SRAM bank 1 at 0xA000
  EXPECT_EQ(slotMap[1][0][5], sram + 8192);
  EXPECT_EQ(cartridgeBanks[0][3], 0xFF);
  MapperWrite(0xB123, 0x55);
  EXPECT_EQ(MemoryRead(0xB123), 0x55);
  EXPECT_EQ(MemoryRead(0xA123), 0x55);
  EXPECT_TRUE(sramDirty);
  MapperWrite(0xA124, 0x66);  // the lower half never reaches SRAM
  EXPECT_EQ(MemoryRead(0xA124), 0xFF);
  MapperWrite(0x6000, 0x10);  // any of the three addresses selects SRAM; bit 5 clear: bank 0
  EXPECT_EQ(slotMap[1][0][5], sram);
  EXPECT_EQ(MemoryRead(0xA123), 0xFF);
  MapperWrite(0x8000, 0x03);  // bit 4 clear: an ordinary bank switch, as KONAMI4
  EXPECT_EQ(PageBlock(0, 4), 3);
  MapperWrite(0xA000, 0x05);
  EXPECT_EQ(PageBlock(0, 5), 5);
  sramDirty = false;
  MapperWrite(0xB123, 0x77);  // ROM again: nothing is stored
  EXPECT_FALSE(sramDirty);
}

TEST_F(Cartridge, GameMaster2WithoutSramKeepsTheEmptyPageEmpty) {
  Load(Image(128 * Kb));
  machineConfig.mapperTypeA = 6;
  SelectCartridge();
  MapperWrite(0xA000, 0x10);
  EXPECT_EQ(slotMap[1][0][5], emptyPage);
  MapperWrite(0xB123, 0x55);
  EXPECT_EQ(emptyPage[0x0123], 0xFF);
  EXPECT_EQ(emptyPage[0x1123], 0xFF);
  EXPECT_FALSE(sramDirty);
}

// A 2 MB image with its header at the end starts with block 255 at 0xA000,
// the same number that marks SRAM there: writes must not land in the ROM.
TEST_F(Cartridge, GameMaster2WritesNeverReachTheRomImage) {
  sram = AllocateBlock(SramSize);
  std::memset(sram, 0xFF, SramSize);
  Load(Image(2048 * Kb, 2048 * Kb - 16 * Kb));
  ASSERT_EQ(result, 1);
  ASSERT_EQ(cartridgeBanks[0][3], 255u);
  machineConfig.mapperTypeA = 6;
  SelectCartridge();
  const uint8_t before = MemoryRead(0xB123);
  MapperWrite(0xB123, static_cast<uint8_t>(before + 1));
  EXPECT_EQ(MemoryRead(0xB123), before);
  EXPECT_EQ(cartridgeRom[0][255 * PageSize + 0x1123], before);
  EXPECT_FALSE(sramDirty);
  MapperWrite(0xA000, 0x10);  // SRAM proper still takes the write
  MapperWrite(0xB123, 0x42);
  EXPECT_EQ(MemoryRead(0xB123), 0x42);
  EXPECT_TRUE(sramDirty);
}

TEST_F(Cartridge, SramIsKeptAcrossRuns) {
  machineConfig.mapperTypeA = 6;
  Save("CARTA.ROM", Image(128 * Kb));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  testing::internal::GetCapturedStdout();
  SelectCartridge();
  MapperWrite(0xA000, 0x10);
  MapperWrite(0xB001, 0x11);  // bank 0
  MapperWrite(0xA000, 0x30);
  MapperWrite(0xBFFE, 0x22);  // bank 1
  testing::internal::CaptureStdout();
  SaveCartridgeSram();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing GMASTER2.RAM...OK\n");
  const std::vector<uint8_t> saved = ReadBack("GMASTER2.RAM");
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(saved[0x0001], 0x11);
  EXPECT_EQ(saved[0x1001], 0xFF);  // bank 1 starts here: its repeat of bank 0 is not saved
  EXPECT_EQ(saved[4096 + 0x0FFE], 0x22);
  EXPECT_EQ(saved[0x0FFE], 0xFF);
  EXPECT_FALSE(fs::exists("GMASTER2.RAM.tmp"));

  // The next run reads the file back and rebuilds the repeats.
  ForgetCartridges();
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("SRAM...loading GMASTER2.RAM...OK\n"), std::string::npos);
  for (int offset : {0x0001, 0x1001, 0x2001, 0x3001}) EXPECT_EQ(sram[offset] == 0x11, offset < 0x2000) << offset;
  for (int offset : {0x2FFE, 0x3FFE}) EXPECT_EQ(sram[offset], 0x22) << offset;
  SelectCartridge();
  MapperWrite(0xA000, 0x30);
  EXPECT_EQ(MemoryRead(0xBFFE), 0x22);
  EXPECT_EQ(MemoryRead(0xAFFE), 0x22);
}

TEST_F(Cartridge, ShortSramFileIsReportedAndNothingIsSavedUnchanged) {
  machineConfig.mapperTypeB = 6;
  Save("gmaster2.ram", std::vector<uint8_t>(100, 0x12));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Allocating 16kB for GameMaster2 SRAM...loading GMASTER2.RAM...FAILED\n");
  testing::internal::CaptureStdout();
  SaveCartridgeSram();  // nothing written to it
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists("GMASTER2.RAM"));
}

// MSX2 and MSX2+ put painter.rom into the first free slot. The main ROM's
// file is no cartridge: it is never tried as one, with or without a disk ROM.
TEST_F(Cartridge, PainterTakesTheFirstFreeSlotAndTheMainRomIsNoCartridge) {
  machineConfig.model = ModelMsx2;
  Save("msx2.rom", Image(32 * Kb));
  Save("painter.rom", Image(16 * Kb));
  for (const bool diskRom : {true, false}) {
    SCOPED_TRACE(diskRom);
    ForgetCartridges();
    for (auto& page : slotMap[1][0]) page = emptyPage;
    for (auto& page : slotMap[2][0]) page = emptyPage;
    diskRomPresent = diskRom;
    machineConfig.mapperTypeA = 7;
    testing::internal::CaptureStdout();
    LoadStartupCartridges();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Found painter.rom:\n  Cartridge A: 16kB NORMAL ROM...starts at 4010h...OK\n");
    EXPECT_EQ(Pages(0), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(PageBlock(1, 2), -1);
  }
}

// A save that fails keeps the old file, says FAILED and why, and tells
// shut-down so.
TEST_F(Cartridge, AFailedSramSaveSaysWhy) {
  machineConfig.mapperTypeA = 6;
  Save("CARTA.ROM", Image(128 * Kb));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  testing::internal::GetCapturedStdout();
  SelectCartridge();
  MapperWrite(0xA000, 0x10);
  MapperWrite(0xB001, 0x11);
  fs::create_directory("GMASTER2.RAM.tmp");  // the temporary file cannot be made
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveCartridgeSram());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing GMASTER2.RAM...FAILED\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GMASTER2.RAM not written, the cartridge's SRAM is not saved: cannot create it: Is a directory\n");
  EXPECT_FALSE(fs::exists("GMASTER2.RAM"));
}

TEST_F(Cartridge, PaddedImagesReadFfAfterTheirEnd) {
  std::vector<uint8_t> image = Image(18486);
  image.back() = 0x12;
  Load(image);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(Pages(), (std::vector<int>{0, 1, 0, 1, 2, 1, 2, 1}));
  SelectCartridge();
  EXPECT_EQ(MemoryRead(0x4000 + 18485), 0x12);
  for (uint16_t address : {0x4000 + 18486, 0x9FFF}) EXPECT_EQ(MemoryRead(static_cast<uint16_t>(address)), 0xFF);
  // A banked image: 140000 bytes are 18 blocks, mirrored up to 32.
  Load(Image(140000));
  EXPECT_EQ(cartridgeBlockMask[0], 31u);
  EXPECT_EQ(cartridgeRom[0][140000], 0xFF);
  EXPECT_EQ(cartridgeRom[0][18 * PageSize - 1], 0xFF);
}

TEST_F(Cartridge, MapperTypesByName) {
  const struct {
    const char* name;
    bool known;
    uint8_t type;
  } cases[] = {{"GENERIC/8kB", true, 0},  {"konami5/8kb", true, 2},
               {"ASCII8-SRAM8", true, 8}, {"ascii16-sram2", true, 10},
               {"NEO8", true, 12},        {"neo16", true, 13},
               {"KONAMI-SCC", true, 14},  {"UNKNOWN", true, 7},
               {"NEO", false, 0},         {"", false, 0}};
  for (const auto& c : cases) {
    uint8_t type = 0;
    EXPECT_EQ(MapperTypeFromName(c.name, type), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(type, c.type) << c.name;
    }
  }
  EXPECT_STREQ(MapperTypeName(13), "NEO16");
  EXPECT_STREQ(MapperTypeName(17), "UNKNOWN");
  EXPECT_TRUE(MapperTypeIsGuessed(7));
  EXPECT_TRUE(MapperTypeIsGuessed(200));
  EXPECT_FALSE(MapperTypeIsGuessed(14));
}

// The NEO types on a 4 MB image (mask 511), through their register pairs and
// the repeats of the registers from 0x9000 on; pages 0x0000-0xBFFF.
TEST_F(Cartridge, NeoSegmentsThroughTheirRegisterPairs) {
  std::vector<uint8_t> image = Image(4096 * Kb);
  for (int block = 0; block < 512; ++block) image[block * PageSize + Marker] = static_cast<uint8_t>(block & 0x7F);
  Save("GAME.ROM", image);
  const struct {
    uint8_t type;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    std::vector<int> pages;  // blocks (mod 128) of pages 0-5
  } cases[] = {
      {12, {}, {0, 1, 0, 1, 2, 3}},
      {12,
       {{0x5000, 9}, {0x5800, 10}, {0x6000, 11}, {0x6800, 12}, {0x7000, 13}, {0x7800, 14}},
       {9, 10, 11, 12, 13, 14}},
      {12, {{0x6801, 1}, {0x6800, 2}}, {0, 1, 0, (0x102 & 511) % 128, 2, 3}},
      {12, {{0x6801, 0xF3}}, {0, 1, 0, (0x301 & 511) % 128, 2, 3}},       // 12 bits: the high nibble is dropped
      {12, {{0x9000, 5}, {0xB800, 6}, {0xBFFE, 7}}, {5, 1, 0, 1, 2, 7}},  // repeats, not the SCC
      {12, {{0x4000, 5}, {0x8FFF, 5}}, {0, 1, 0, 1, 2, 3}},
      {12, {{0x1000, 7}, {0x3801, 1}, {0x3800, 8}}, {7, 1, 0, 1, 2, (0x108 & 511) % 128}},  // repeats in page 0
      {13, {{0x1000, 2}}, {4, 5, 0, 1, 2, 3}},
      {13, {}, {0, 1, 0, 1, 2, 3}},
      {13, {{0x5000, 3}, {0x6000, 4}, {0x77FE, 5}}, {6, 7, 8, 9, 10, 11}},
      {13, {{0x7001, 1}, {0x7000, 2}}, {0, 1, 0, 1, (0x204 & 511) % 128, (0x205 & 511) % 128}},
      {13, {{0x5800, 3}, {0x6800, 3}, {0xB000, 6}}, {0, 1, 0, 1, 12, 13}},
  };
  for (const auto& c : cases) {
    ForgetCartridges();
    machineConfig.mapperTypeA = c.type;
    machineConfig.cartridgeAFileName = "GAME.ROM";
    machineConfig.cartridgeBFileName = nullptr;
    testing::internal::CaptureStdout();
    LoadStartupCartridges();
    testing::internal::GetCapturedStdout();
    SetPrimarySlots(0x15);  // the cartridge in 0x0000-0xBFFF
    for (const auto& [address, value] : c.writes) MapperWrite(address, value);
    std::vector<int> pages, visible;
    for (int k = 0; k < 6; ++k) {
      pages.push_back(PageBlock(0, k));
      visible.push_back(MemoryRead(static_cast<uint16_t>(k * PageSize + Marker)));
    }
    EXPECT_EQ(pages, c.pages) << "type " << int(c.type) << ", " << c.writes.size() << " writes";
    EXPECT_EQ(visible, c.pages) << "type " << int(c.type);
  }
}

class KonamiScc : public Cartridge {
 protected:
  void SetUp() override {
    Cartridge::SetUp();
    sccSynth = SccCreate();
    SccReset(sccSynth);
    machineConfig.mapperTypeA = MapperKonamiScc;
    machineConfig.cartridgeBFileName = nullptr;
    Save("CARTA.ROM", Image(128 * Kb));
    testing::internal::CaptureStdout();
    LoadStartupCartridges();
    testing::internal::GetCapturedStdout();
    SelectCartridge();
  }
  void TearDown() override {
    SccDestroy(sccSynth);
    sccSynth = nullptr;
    Cartridge::TearDown();
  }
};

TEST_F(KonamiScc, BanksAtTheirRanges) {
  MapperWrite(0x57FF, 9);
  MapperWrite(0x7000, 10);
  MapperWrite(0x9000, 11);
  MapperWrite(0xB7FF, 12);
  EXPECT_EQ(Pages(), (std::vector<int>{-1, -1, 9, 10, 11, 12, -1, -1}));
  MapperWrite(0x5800, 1);  // outside the registers
  MapperWrite(0x6000, 1);
  EXPECT_EQ(Pages(), (std::vector<int>{-1, -1, 9, 10, 11, 12, -1, -1}));
}

// A player finds the SCC by switching it on, writing its wave memory and
// reading it back; the ROM stays readable below 0x9800.
TEST_F(KonamiScc, TheSccReadsBackWhereItIsSwitchedOn) {
  MapperWrite(0x9805, 0x42);  // switched off: nothing reaches the SCC
  EXPECT_EQ(sccSynth->waveform[0][5], 0);
  EXPECT_EQ(MemoryRead(0x9805), 0x00);
  MapperWrite(0x9000, 0x3F);
  EXPECT_EQ(Visible(0x8000), 0x3F & 15);
  MapperWrite(0x9805, 0x42);
  MapperWrite(0x9F67, 0x24);  // a repeat of 0x9867: channel 3, also heard as channel 4
  for (uint16_t address : {0x9805, 0x9905, 0x9F05}) EXPECT_EQ(MemoryRead(address), 0x42) << std::hex << address;
  EXPECT_EQ(MemoryRead(0x9867), 0x24);
  EXPECT_EQ(MemoryRead(0x98A7), 0x24);
  EXPECT_EQ(MemoryRead(0x9880), 0xFF);  // the period registers are write-only
  EXPECT_EQ(sccSynth->waveform[3][7], 0x24);
  MapperWrite(0x9000, 0x3F);  // the same bank again keeps it
  EXPECT_EQ(MemoryRead(0x9805), 0x42);
  MapperWrite(0x9000, 0x02);  // switched off: the ROM block again
  EXPECT_EQ(MemoryRead(0x9805), 0x00);
  EXPECT_EQ(Visible(0x8000), 2);
}

// Each ASCII SRAM type on a 128 KB image (mask 15): the bank value that shows
// SRAM, stores from 0x8000 on only, the repeats of a small SRAM.
TEST_F(Cartridge, AsciiSramWindows) {
  const struct {
    uint8_t type;
    uint16_t reg;
    uint8_t value;  // shows SRAM at the register's window
    uint16_t store;
    std::vector<uint16_t> reads;  // where the stored byte reads back
    uint32_t sramOffset;          // where it is in the SRAM
  } cases[] = {
      {8, 0x7000, 0x10, 0x8123, {0x8123}, 0x0123},
      {9, 0x7800, 0x12, 0xA010, {0xA010}, 2 * 8192 + 0x10},
      {10, 0x7000, 0x10, 0x8001, {0x8001, 0x8801, 0xA001, 0xB801}, 0x0001},
      {11, 0x7000, 0x08, 0xA002, {0x8002, 0xA002}, 0x0002},
  };
  for (const auto& c : cases) {
    ForgetCartridges();
    machineConfig.mapperTypeA = c.type;
    machineConfig.cartridgeBFileName = nullptr;
    Save("CARTA.ROM", Image(128 * Kb));
    testing::internal::CaptureStdout();
    LoadStartupCartridges();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SRAM of cartridge A...OK"), std::string::npos);
    SelectCartridge();
    const CartridgeExtras& extras = cartridgeExtras[0];
    ASSERT_NE(extras.sram, nullptr);
    MapperWrite(c.reg, c.value);
    MemoryWrite(c.store, 0x5A);
    for (uint16_t address : c.reads) EXPECT_EQ(MemoryRead(address), 0x5A) << int(c.type) << " " << std::hex << address;
    EXPECT_EQ(extras.sram[c.sramOffset], 0x5A) << int(c.type);
    EXPECT_TRUE(extras.sramDirty);
    // SRAM shown at 0x4000 reads but takes no store; ROM takes none either.
    MapperWrite(0x6000, c.value);
    MemoryWrite(0x4123, 0x77);
    EXPECT_NE(MemoryRead(0x4123), 0x77) << int(c.type);
    MapperWrite(c.reg, 3);
    MemoryWrite(c.store, 0x66);
    EXPECT_EQ(Visible(c.store), c.type >= 10 ? 6 + (c.store >= 0xA000) : 3) << int(c.type);
    EXPECT_EQ(extras.sram[c.sramOffset], 0x5A) << int(c.type);
  }
}

TEST_F(Cartridge, AsciiSramIsKeptAcrossRunsBesideTheImage) {
  machineConfig.mapperTypeA = MapperAscii16Sram2;
  machineConfig.cartridgeAFileName = "GAME.ROM";
  machineConfig.cartridgeBFileName = nullptr;
  Save("GAME.ROM", Image(128 * Kb));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  testing::internal::GetCapturedStdout();
  SelectCartridge();
  testing::internal::CaptureStdout();
  SaveCartridgeSram();  // nothing written yet: no file
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  MapperWrite(0x7000, 0x10);
  MemoryWrite(0x87FF, 0x31);
  testing::internal::CaptureStdout();
  SaveCartridgeSram();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing GAME.SRM...OK\n");
  std::vector<uint8_t> saved = ReadBack("GAME.SRM");
  ASSERT_EQ(saved.size(), 2048u);  // the SRAM once, not its repeats
  EXPECT_EQ(saved[0x7FF], 0x31);
  EXPECT_FALSE(fs::exists("GAME.SRM.tmp"));
  testing::internal::CaptureStdout();
  SaveCartridgeSram();  // saved already
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  ForgetCartridges();
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("loading GAME.SRM...OK\n"), std::string::npos);
  SelectCartridge();
  MapperWrite(0x7000, 0x10);
  EXPECT_EQ(MemoryRead(0xBFFF), 0x31);

  // A file of another size is not this SRAM's: it is kept as it is.
  Save("GAME.SRM", std::vector<uint8_t>(100, 0x12));
  ForgetCartridges();
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("loading GAME.SRM...FAILED"), std::string::npos);
  SelectCartridge();
  MapperWrite(0x7000, 0x10);
  MemoryWrite(0x8000, 0x01);
  EXPECT_EQ(MemoryRead(0x8000), 0x01);
  testing::internal::CaptureStdout();
  SaveCartridgeSram();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadBack("GAME.SRM"), std::vector<uint8_t>(100, 0x12));
}

// The windows, segments, SCC switch and SRAM bytes come back from a state;
// a state of other cartridges is refused.
TEST_F(Cartridge, CartridgeStateRoundTrip) {
  machineConfig.mapperTypeA = MapperAscii8Sram8;
  machineConfig.mapperTypeB = MapperNeo16;
  Save("CARTA.ROM", Image(128 * Kb));
  Save("CARTB.ROM", Image(256 * Kb));
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  testing::internal::GetCapturedStdout();
  SelectCartridge();
  MapperWrite(0x7800, 0x10);
  MemoryWrite(0xA005, 0x99);
  MapperWrite(0x6000, 7);
  SelectCartridge(2);
  MapperWrite(0x7000, 5);
  const std::vector<int> pagesA = Pages(0), pagesB = Pages(1);
  std::vector<uint8_t> bytes;
  StateWriter out(bytes);
  SaveCartridgeState(out);

  MapperWrite(0x7000, 1);
  SelectCartridge();
  MapperWrite(0x7800, 2);
  MapperWrite(0x6000, 3);
  cartridgeExtras[0].sram[5] = 0;
  StateReader in(bytes.data(), bytes.size());
  ReadCartridgeState(in);
  ASSERT_TRUE(in.Ok()) << in.Reason();
  ApplyCartridgeState();
  EXPECT_EQ(Pages(0), pagesA);
  EXPECT_EQ(Pages(1), pagesB);
  EXPECT_EQ(MemoryRead(0xA005), 0x99);
  MemoryWrite(0xA006, 0x98);  // still SRAM
  EXPECT_EQ(cartridgeExtras[0].sram[6], 0x98);

  machineConfig.mapperTypeB = MapperNeo8;
  StateReader other(bytes.data(), bytes.size());
  ReadCartridgeState(other);
  EXPECT_FALSE(other.Ok());
  machineConfig.mapperTypeB = MapperNeo16;
  for (const uint32_t window : {0x40u, SramWindowMark | 1}) {  // block 64 of 16; SRAM block 1 of an 8 KB SRAM
    std::vector<uint8_t> outside = bytes;
    for (int i = 0; i < 4; ++i) outside[2 + i] = static_cast<uint8_t>(window >> (8 * i));  // A's first window
    StateReader bad(outside.data(), outside.size());
    ReadCartridgeState(bad);
    EXPECT_FALSE(bad.Ok()) << std::hex << window;
  }
}

// -scc: a cartridge without ROM in slot B that a player finds by its wave
// memory; refused when slot B holds an image.
TEST_F(KonamiScc, SoundCartridgeInSlotB) {
  ForgetCartridges();
  for (auto& page : slotMap[2][0]) page = emptyPage;
  machineConfig.cartridgeAFileName = machineConfig.cartridgeBFileName = nullptr;
  machineConfig.sccCartridge = 1;
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Cartridge B: SCC sound cartridge...OK\n");
  EXPECT_EQ(machineConfig.mapperTypeB, MapperKonamiScc);
  SelectCartridge(2);
  EXPECT_EQ(MemoryRead(0x4000), 0xFF);  // no ROM, no header
  MemoryWrite(0x9000, 0x3F);
  MemoryWrite(0x9810, 0xA5);
  EXPECT_EQ(MemoryRead(0x9810), 0xA5);
  EXPECT_EQ(sccSynth->waveform[0][16], static_cast<int8_t>(0xA5));

  ForgetCartridges();
  machineConfig.cartridgeBFileName = "CARTA.ROM";
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find("  Cartridge B: holds an image, no room for the SCC cartridge\n"),
      std::string::npos);
}

// -fmpac: the FM-PAC's SRAM shows only behind both enable bytes, takes
// stores at 0x4000-0x5FFD and is kept in PAC.SRM; its OPLL registers sit at
// 0x7FF4 and 0x7FF5.
TEST_F(Cartridge, FmPacSramBehindTheEnableBytes) {
  Save("fmpac.rom", Image(16 * Kb));
  Save("CARTB.ROM", Image(16 * Kb));
  machineConfig.cartridgeAFileName = nullptr;
  machineConfig.fmPacCartridge = 1;
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Found fmpac.rom:\n  Cartridge A: 16kB NORMAL ROM"), std::string::npos) << out;  // B is taken
  EXPECT_NE(out.find("  Allocating 8kB for the SRAM of cartridge A...OK\n"), std::string::npos) << out;
  EXPECT_EQ(Pages(0), (std::vector<int>{-1, -1, 0, 1, -1, -1, -1, -1}));
  SelectCartridge();
  MemoryWrite(0x4100, 0x11);  // ROM: nothing stored
  EXPECT_EQ(MemoryRead(0x4100), 0);
  MemoryWrite(0x5FFE, 0x4D);
  EXPECT_EQ(MemoryRead(0x4000 | Marker), 0);  // one byte is not enough
  MemoryWrite(0x5FFF, 0x69);
  EXPECT_EQ(MemoryRead(0x5FFE), 0x4D);
  EXPECT_EQ(MemoryRead(0x5FFF), 0x69);
  MemoryWrite(0x4100, 0x22);
  EXPECT_EQ(MemoryRead(0x4100), 0x22);
  EXPECT_TRUE(cartridgeExtras[0].sramDirty);
  MemoryWrite(0x5FFF, 0x00);  // hidden again: the ROM reads
  EXPECT_EQ(MemoryRead(0x4100), 0);
  testing::internal::CaptureStdout();
  SaveCartridgeSram();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing PAC.SRM...OK\n");
  const std::vector<uint8_t> saved = ReadBack("PAC.SRM");
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(saved[0x100], 0x22);

  ForgetCartridges();
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("loading PAC.SRM...OK\n"), std::string::npos);
  SelectCartridge();
  MemoryWrite(0x5FFE, 0x4D);
  MemoryWrite(0x5FFF, 0x69);
  EXPECT_EQ(MemoryRead(0x4100), 0x22);
}

// -sccplus: the SCC-I's RAM takes stores where the mode register lets it,
// and its own mode shows five waveforms at 0xB800.
TEST_F(KonamiScc, SccISoundCartridge) {
  ForgetCartridges();
  for (auto& page : slotMap[2][0]) page = emptyPage;
  machineConfig.cartridgeAFileName = machineConfig.cartridgeBFileName = nullptr;
  machineConfig.sccCartridge = 2;
  testing::internal::CaptureStdout();
  LoadStartupCartridges();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Cartridge B: SCC-I sound cartridge with 128kB RAM...OK\n");
  SelectCartridge(2);
  MemoryWrite(0x5000, 9);
  MemoryWrite(0x4010, 0x12);  // not writable yet
  EXPECT_EQ(MemoryRead(0x4010), 0xFF);
  MemoryWrite(0xBFFE, 0x01);  // window 0 takes stores, and keeps its bank
  MemoryWrite(0x4010, 0x12);
  MemoryWrite(0x5000, 3);
  EXPECT_EQ(MemoryRead(0x4010), 0x12);
  EXPECT_EQ(MemoryRead(0x5000), 3);
  EXPECT_EQ(cartridgeRom[1][9 * PageSize + 0x10], 0x12);
  MemoryWrite(0xBFFE, 0x00);
  MemoryWrite(0x5000, 2);
  EXPECT_EQ(MemoryRead(0x4010), 0xFF);

  MemoryWrite(0x9000, 0x3F);  // the SCC's own mode: at 0x9800
  MemoryWrite(0x9860, 0x31);
  EXPECT_EQ(MemoryRead(0x9860), 0x31);
  EXPECT_EQ(MemoryRead(0x98A0), 0x31);
  MemoryWrite(0xBFFE, 0x20);  // the SCC-I's mode: 0xB000 bit 7 switches it on at 0xB800
  EXPECT_EQ(MemoryRead(0x9860), 0xFF);
  MemoryWrite(0xB000, 0x80);
  MemoryWrite(0xB880, 0x44);  // channel 4 alone
  EXPECT_EQ(MemoryRead(0xB880), 0x44);
  EXPECT_EQ(MemoryRead(0xB860), 0x31);
  EXPECT_EQ(sccSynth->waveform[4][0], 0x44);
  EXPECT_EQ(sccSynth->waveform[3][0], 0x31);
}

}  // namespace
