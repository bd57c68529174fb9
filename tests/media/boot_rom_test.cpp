// Our boot disk ROM as start-up finds it in the run folder.
#include <algorithm>
#include <iterator>

#include "machine/trap_table.h"
#include "media/dos_kernel.h"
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

// The kernel's page-3 block: every trap row of the machine's table finds the
// trap at its offset of the block that our ROM copies to KernelBase.
TEST(BootDiskRom, TheKernelBlockHoldsATrapAtEveryRowOfTheTrapTable) {
  const auto rom = MediaTest::ReadFile(std::string(VEXA_RUN_DIR) + "/disk.rom");
  ASSERT_EQ(rom.size(), 16384u);
  const uint8_t start[15] = {0xED, 0xFE, 0xC9, 0xED, 0xFE, 0xC9, 0xED, 0xFE, 0xC9, 0xED, 0xFE, 0xC9, 0xED, 0xFE, 0xC9};
  const auto block = std::search(rom.begin(), rom.end(), std::begin(start), std::end(start));
  ASSERT_NE(block, rom.end());
  const size_t at = static_cast<size_t>(block - rom.begin());
  int rows = 0;
  for (const TrapEntry& entry : TrapEntries()) {
    if (entry.rom != TrapRom::KernelBlock) continue;
    SCOPED_TRACE(entry.name);
    const size_t offset = at + (entry.address - KernelBase);
    ASSERT_LT(offset + 2, rom.size());
    EXPECT_EQ(rom[offset], 0xED);
    EXPECT_EQ(rom[offset + 1], 0xFE);
    EXPECT_EQ(rom[offset + 2], 0xC9);
    ++rows;
  }
  EXPECT_GT(rows, 0);
}
