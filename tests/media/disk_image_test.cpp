// Disk image access: inserting, reading and writing whole sectors.
#include <sys/stat.h>

#include "media_fixture.h"

using DiskImageTest = MediaTest;

TEST_F(DiskImageTest, DrivesStartEmptyAndOnlyAAndBExist) {
  EXPECT_FALSE(DiskPresent(0));
  EXPECT_FALSE(DiskPresent(1));
  const std::string image = MakeImage("a.dsk", 4);
  EXPECT_FALSE(ChangeDisk(2, image.c_str()));
  EXPECT_FALSE(ChangeDisk(-1, image.c_str()));
  EXPECT_FALSE(DiskPresent(2));
  EXPECT_TRUE(ChangeDisk(1, image.c_str()));
  EXPECT_TRUE(DiskPresent(1));
  EXPECT_FALSE(DiskPresent(0));
}

TEST_F(DiskImageTest, MissingFileLeavesTheDriveEmpty) {
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 4).c_str()));
  EXPECT_FALSE(ChangeDisk(0, Path("missing.dsk").c_str()));
  EXPECT_FALSE(DiskPresent(0));
  EXPECT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_FALSE(DiskPresent(0));
}

TEST_F(DiskImageTest, SwappingImagesClosesTheOldOnes) {
  const std::string a = MakeImage("a.dsk", 1), b = MakeImage("b.dsk", 1);
  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  ASSERT_TRUE(ChangeDisk(0, a.c_str()));
  const auto before = openFiles();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(ChangeDisk(0, i % 2 ? a.c_str() : b.c_str()));
    ASSERT_FALSE(ChangeDisk(1, Path("missing.dsk").c_str()));
  }
  EXPECT_EQ(openFiles(), before);
  uint8_t sector[DiskSectorSize];
  ASSERT_TRUE(ReadDiskSector(0, sector, 0));
}

TEST_F(DiskImageTest, ReadsAndWritesWholeSectorsInPlace) {
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 4).c_str()));
  uint8_t sector[DiskSectorSize];
  ASSERT_TRUE(ReadDiskSector(0, sector, 2));
  EXPECT_EQ(sector[0], 3);
  EXPECT_EQ(sector[511], 3);
  std::fill(std::begin(sector), std::end(sector), 0xA5);
  ASSERT_TRUE(WriteDiskSector(0, sector, 1));
  const auto bytes = ReadFile(Path("a.dsk"));
  ASSERT_EQ(bytes.size(), 4u * DiskSectorSize);
  EXPECT_EQ(bytes[511], 1);
  EXPECT_EQ(bytes[512], 0xA5);
  EXPECT_EQ(bytes[1023], 0xA5);
  EXPECT_EQ(bytes[1024], 3);
}

TEST_F(DiskImageTest, ReadsFailPastTheEndAndOnAShortLastSector) {
  std::vector<uint8_t> bytes(DiskSectorSize + 100, 7);
  ASSERT_TRUE(ChangeDisk(0, WriteFile("short.dsk", bytes).c_str()));
  uint8_t sector[DiskSectorSize];
  EXPECT_TRUE(ReadDiskSector(0, sector, 0));
  EXPECT_FALSE(ReadDiskSector(0, sector, 1));
  EXPECT_FALSE(ReadDiskSector(0, sector, 5000));
  EXPECT_FALSE(ReadDiskSector(1, sector, 0));
  EXPECT_FALSE(WriteDiskSector(1, sector, 0));
}

TEST_F(DiskImageTest, ReadOnlyFileOpensReadOnlyAndRefusesWrites) {
  const std::string image = MakeImage("ro.dsk", 4);
  chmod(image.c_str(), 0444);
  if (access(image.c_str(), W_OK) == 0) GTEST_SKIP() << "running with the right to write read-only files";
  ASSERT_TRUE(ChangeDisk(0, image.c_str()));
  EXPECT_TRUE(diskReadOnly[0]);
  uint8_t sector[DiskSectorSize] = {};
  EXPECT_TRUE(ReadDiskSector(0, sector, 0));
  EXPECT_FALSE(WriteDiskSector(0, sector, 0));
  // A writable image in the same drive is writable again.
  ASSERT_TRUE(ChangeDisk(0, MakeImage("rw.dsk", 4).c_str()));
  EXPECT_FALSE(diskReadOnly[0]);
  EXPECT_TRUE(WriteDiskSector(0, sector, 0));
}
