// Our boot disk ROM as start-up finds it in the run folder.
#include "media_fixture.h"

TEST(BootDiskRom, IsACartridgeWithTheDriverEntryTable) {
  const auto rom = MediaTest::ReadFile(std::string(VEXA_RUN_DIR) + "/disk.rom");
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(rom[0], 'A');
  EXPECT_EQ(rom[1], 'B');
  const int init = rom[2] | rom[3] << 8;
  EXPECT_GE(init, 0x4030);
  EXPECT_LT(init, 0x8000);
  // Every entry from 4010h to 401Fh is a jump or a return that start-up can
  // replace with its three-byte trap.
  for (int entry = 0x10; entry <= 0x1C; entry += 3) EXPECT_EQ(rom[entry], 0xC3) << std::hex << entry;
  EXPECT_EQ(rom[0x1F], 0xC9);
  EXPECT_EQ(rom[0x22], 0x00) << "nothing else lives under the DRVSTP trap";
}
