// Disk images against an independent FAT implementation (mtools): formats
// made here, files written by mtools read through PHYDIO and back.
#include <cstring>

#include "media_fixture.h"

namespace {

constexpr uint16_t Buffer = 0x8000;

Z80State Phydio(int count, uint16_t first, uint16_t address, bool write) {
  Z80State state = At(TrapPhydio);
  state.af.word = write ? FlagC : 0;
  state.bc.high = static_cast<uint8_t>(count);
  state.bc.low = 0xF9;
  state.de.word = first;
  state.hl.word = address;
  return RunTrap(state);
}

std::string Quoted(const std::string& text) {
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  return quoted;
}

// mtools with an image file: no configuration file, no drive letters.
std::string Mtools(const std::string& tool, const std::string& image, const std::string& arguments) {
  std::string command("MTOOLSRC=/dev/null ");
  command.append(tool).append(" -i ").append(Quoted(image)).append(" ").append(arguments);
  return command;
}

std::vector<uint8_t> Pattern(size_t size, int seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + i / 256);
  return bytes;
}

}  // namespace

class MtoolsTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    if (Shell("command -v mdir && command -v mcopy && command -v mformat") != 0) GTEST_SKIP() << "mtools missing";
  }

  // Reads a block of `count` sectors from `first` into RAM at Buffer.
  void ReadSectors(int count, uint16_t first) { ASSERT_FALSE(Carry(Phydio(count, first, Buffer, false))); }
};

TEST_F(MtoolsTest, DisksFormattedHereListCleanlyAndTakeFiles) {
  for (const int choice : {1, 2}) {
    SCOPED_TRACE(choice);
    const std::string image = WriteFile(std::to_string(choice) + ".dsk", {});
    ASSERT_TRUE(ChangeDisk(0, image.c_str()));
    Z80State format = At(TrapDskfmt);
    format.af.high = static_cast<uint8_t>(choice);
    ASSERT_FALSE(Carry(RunTrap(format)));
    EXPECT_EQ(Shell(Mtools("minfo", image, "::")), 0);
    EXPECT_EQ(Shell(Mtools("mdir", image, "::")), 0);
    const std::string file = WriteFile("game.bin", Pattern(20000, choice));
    ASSERT_EQ(Shell(Mtools("mcopy", image, Quoted(file) + " ::GAME.BIN")), 0);
    ASSERT_EQ(Shell(Mtools("mcopy", image, "::GAME.BIN " + Quoted(Path("back.bin")))), 0);
    EXPECT_EQ(ReadFile(Path("back.bin")), Pattern(20000, choice));
    EXPECT_EQ(Shell(Mtools("mdir", image, "::GAME.BIN")), 0);
  }
}

TEST_F(MtoolsTest, FilesWrittenByMtoolsReadBackThroughPhydio) {
  const std::string image = WriteFile("m.dsk", {});
  ASSERT_EQ(Shell(Mtools("mformat", image, "-f 720 -C ::")), 0);
  const auto contents = Pattern(3000, 7);
  ASSERT_EQ(Shell(Mtools("mcopy", image, Quoted(WriteFile("data.bin", contents)) + " ::DATA.BIN")), 0);
  ASSERT_TRUE(ChangeDisk(0, image.c_str()));

  Z80State dpb = At(TrapGetdpb);
  dpb.hl.word = 0xC000;
  ASSERT_FALSE(Carry(RunTrap(dpb)));
  const uint8_t expected[18] = {0xF9, 0x00, 0x02, 15, 4, 1, 2, 0x01, 0x00, 2, 112, 14, 0, 0xC9, 0x02, 3, 7, 0};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(ram[0xC001 + i], expected[i]) << "HL + " << i + 1;

  // Find the file in the root directory, then follow its clusters in the FAT.
  ReadSectors(7, 7);
  int entry = -1;
  for (int i = 0; i < 112; ++i)
    if (std::memcmp(&ram[Buffer + i * 32], "DATA    BIN", 11) == 0) entry = i;
  ASSERT_GE(entry, 0);
  const uint8_t* e = &ram[Buffer + entry * 32];
  EXPECT_EQ(e[28] | e[29] << 8 | e[30] << 16, 3000);
  const int firstCluster = e[26] | e[27] << 8;
  std::vector<uint8_t> fat(3 * DiskSectorSize);
  ReadSectors(3, 1);
  std::copy_n(&ram[Buffer], fat.size(), fat.begin());
  std::vector<uint8_t> read;
  for (int cluster = firstCluster; cluster >= 2 && cluster < 0xFF8;) {
    ReadSectors(2, static_cast<uint16_t>(14 + (cluster - 2) * 2));
    read.insert(read.end(), &ram[Buffer], &ram[Buffer] + 1024);
    const int at = cluster * 3 / 2;
    const int pair = fat[at] | fat[at + 1] << 8;
    cluster = cluster & 1 ? pair >> 4 : pair & 0xFFF;
    ASSERT_LT(read.size(), 8000u) << "cluster chain too long";
  }
  ASSERT_EQ(read.size(), 3072u);
  read.resize(3000);
  EXPECT_EQ(read, contents);
}

TEST_F(MtoolsTest, AFileWrittenThroughPhydioReadsBackWithMcopy) {
  const std::string image = WriteFile("w.dsk", {});
  ASSERT_EQ(Shell(Mtools("mformat", image, "-f 720 -C ::")), 0);
  ASSERT_TRUE(ChangeDisk(0, image.c_str()));
  const auto contents = Pattern(1500, 3);

  // Data in clusters 2 and 3 (sectors 14-17), chained in both FATs.
  std::fill(ram.begin() + Buffer, ram.begin() + Buffer + 4 * DiskSectorSize, 0);
  std::copy(contents.begin(), contents.end(), ram.begin() + Buffer);
  ASSERT_FALSE(Carry(Phydio(4, 14, Buffer, true)));
  for (const uint16_t fatStart : {1, 4}) {
    ReadSectors(1, fatStart);
    ram[Buffer + 3] = 0x03;  // cluster 2 -> 3
    ram[Buffer + 4] = 0xF0;  // cluster 3 ends the chain
    ram[Buffer + 5] = 0xFF;
    ASSERT_FALSE(Carry(Phydio(1, fatStart, Buffer, true)));
  }
  ReadSectors(1, 7);
  uint8_t* e = &ram[Buffer];
  std::memset(e, 0, 32);
  std::memcpy(e, "PHYDIO  TXT", 11);
  e[11] = 0x20;
  e[26] = 2;
  e[28] = 1500 & 0xFF;
  e[29] = 1500 >> 8;
  ASSERT_FALSE(Carry(Phydio(1, 7, Buffer, true)));

  ASSERT_EQ(Shell(Mtools("mcopy", image, "::PHYDIO.TXT " + Quoted(Path("out.txt")))), 0);
  EXPECT_EQ(ReadFile(Path("out.txt")), contents);
}
