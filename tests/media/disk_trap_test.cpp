// The disk driver traps: PHYDIO, DSKCHG, GETDPB and DSKFMT.
#include "media_fixture.h"
#include "ports/ports.h"

namespace {

Z80State Phydio(int drive, int count, uint8_t media, uint16_t first, uint16_t address, bool write) {
  Z80State state = At(TrapPhydio);
  state.af.high = static_cast<uint8_t>(drive);
  state.af.low = write ? FlagC : 0;
  state.bc.high = static_cast<uint8_t>(count);
  state.bc.low = media;
  state.de.word = first;
  state.hl.word = address;
  return RunTrap(state);
}

Z80State Format(int choice, int drive) {
  Z80State state = At(TrapDskfmt);
  state.af.high = static_cast<uint8_t>(choice);
  state.de.high = static_cast<uint8_t>(drive);
  return RunTrap(state);
}

Z80State ParameterBlock(uint16_t entry, int drive, uint16_t address) {
  Z80State state = At(entry);
  state.af.high = static_cast<uint8_t>(drive);
  state.hl.word = address;
  state.bc.high = 0x55;
  return RunTrap(state);
}

}  // namespace

using PhydioTest = MediaTest;

struct PhydioCase {
  const char* name;
  int imageSectors;
  int count;
  uint8_t media;
  uint16_t first;
  uint16_t address;
  bool carry;
  uint8_t errorCode;
  int remaining;    // B afterwards
  int sectorsSeen;  // sectors that reached memory from address upward
};

TEST_F(PhydioTest, ReadsTheSectorsThatFitAndReportsWhatIsLeft) {
  const PhydioCase cases[] = {
      {"nine sectors to F000h move eight", 1440, 9, 0xF9, 0, 0xF000, false, 0, 1, 8},
      {"no sectors is a success", 1440, 0, 0xF9, 0, 0x8000, false, 0, 0, 0},
      {"last sector of a 720 KB disk", 1440, 1, 0xF9, 1439, 0x8000, false, 0, 0, 1},
      {"720-sector image read beyond its end", 720, 1, 0xF9, 1000, 0x8000, true, 4, 1, 0},
      {"a failing sector stops the transfer", 720, 3, 0xF9, 718, 0x8000, true, 4, 1, 2},
      {"beyond the geometry of F9", 1440, 2, 0xF9, 1439, 0x8000, true, 8, 2, 0},
      {"beyond the geometry of FE", 1440, 1, 0xFE, 320, 0x8000, true, 8, 1, 0},
      {"unknown media: within the image", 100, 1, 0x00, 99, 0x8000, false, 0, 0, 1},
      {"unknown media: beyond the image", 100, 2, 0x00, 99, 0x8000, true, 8, 2, 0},
  };
  for (const PhydioCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(ram.begin(), ram.end(), 0);
    ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", c.imageSectors).c_str()));
    const Z80State after = Phydio(0, c.count, c.media, c.first, c.address, false);
    EXPECT_EQ(Carry(after), c.carry);
    if (c.carry) {
      EXPECT_EQ(after.af.word, c.errorCode << 8 | FlagC);
    }
    EXPECT_EQ(after.bc.high, c.remaining);
    EXPECT_TRUE(after.interruptState & Iff1Bit);
    for (int s = 0; s < c.sectorsSeen; ++s)
      EXPECT_EQ(ram[c.address + s * DiskSectorSize + 100], static_cast<uint8_t>(c.first + s + 1)) << "sector " << s;
    const size_t end = c.address + static_cast<size_t>(c.sectorsSeen) * DiskSectorSize;
    if (end < ram.size()) {
      EXPECT_EQ(ram[end], 0) << "memory after the transfer";
    }
    EXPECT_EQ(ram[c.address - 1], 0);
  }
}

TEST_F(PhydioTest, EmptyDriveIsNotReady) {
  const Z80State after = Phydio(1, 1, 0xF9, 0, 0x8000, false);
  EXPECT_EQ(after.af.word, 2 << 8 | FlagC);
}

// With an unknown media byte the image's size bounds the transfer; an image
// whose size cannot be read (its descriptor gone) is no disk, not a huge one.
TEST_F(PhydioTest, ImageOfUnknownSizeIsNotReady) {
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 10).c_str()));
  close(diskHandle[0]);
  const Z80State after = Phydio(0, 1, 0x00, 5, 0x8000, false);
  diskHandle[0] = -1;
  EXPECT_EQ(after.af.word, DiskErrorNotReady << 8 | FlagC);
  EXPECT_EQ(after.bc.high, 1);
}

TEST_F(PhydioTest, SuccessKeepsTheOtherFlags) {
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 10).c_str()));
  Z80State state = At(TrapPhydio);
  state.af.word = 0x00C4;  // drive A, S Z PV set, read
  state.bc.word = 0x01F9;
  state.hl.word = 0x9000;
  HandleBiosTrap(state);
  EXPECT_EQ(state.af.low, 0xC4);
  EXPECT_EQ(state.bc.high, 0);
}

TEST_F(PhydioTest, WritesReachTheImageFile) {
  ASSERT_TRUE(ChangeDisk(1, MakeImage("b.dsk", 720).c_str()));
  for (int i = 0; i < 2 * DiskSectorSize; ++i) ram[0xA000 + i] = static_cast<uint8_t>(i * 7);
  const Z80State after = Phydio(1, 2, 0xF8, 5, 0xA000, true);
  EXPECT_FALSE(Carry(after));
  EXPECT_EQ(after.bc.high, 0);
  const auto bytes = ReadFile(Path("b.dsk"));
  for (int i = 0; i < 2 * DiskSectorSize; ++i)
    ASSERT_EQ(bytes[5 * DiskSectorSize + i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(bytes[7 * DiskSectorSize], 8);
}

TEST_F(PhydioTest, WritesToAReadOnlyImageFailWithWriteFault) {
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 720).c_str()));
  diskReadOnly[0] = true;
  const Z80State after = Phydio(0, 3, 0xF9, 0, 0x8000, true);
  EXPECT_EQ(after.af.word, 10 << 8 | FlagC);
  EXPECT_EQ(after.bc.high, 3);
  EXPECT_EQ(ReadFile(Path("a.dsk"))[0], 1);
}

TEST_F(PhydioTest, TransfersGoToRamAndRestoreTheSlotsOnEveryExit) {
  PortWrite(0xA8, 0x00);
  if (primarySlotRegister != 0x00 || primarySlot[2] != 0) GTEST_SKIP() << "the slot register port is not wired yet";
  std::vector<uint8_t> other(0x10000, 0x11);
  for (int page = 0; page < 8; ++page) slotMap[0][0][page] = other.data() + page * PageSize;
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 720).c_str()));
  for (const int count : {2, 4}) {  // 4 runs past the image's end
    SCOPED_TRACE(count);
    PortWrite(0xA8, 0x30);  // page 2 in slot 3, the rest in slot 0
    SetSubslotRegister(0x1B);
    const Z80State after = Phydio(0, count, 0xF9, 717, 0x4000, false);
    EXPECT_EQ(Carry(after), count == 4);
    EXPECT_EQ(primarySlotRegister, 0x30);
    EXPECT_EQ(subslotRegister, 0x1B);
    EXPECT_EQ(ram[0x4000], 718 & 0xFF);
    EXPECT_EQ(ram[0x4200], 719 & 0xFF);
    EXPECT_EQ(other[0x4000], 0x11);
  }
}

using ParameterBlockTest = MediaTest;

// The block GETDPB builds for a 720 KB disk formatted here.
constexpr uint8_t FormattedDpb[18] = {0xF9, 0x00, 0x02, 15, 4, 1, 2, 0x01, 0x00, 2, 112, 14, 0, 0xC9, 0x02, 3, 7, 0};

TEST_F(ParameterBlockTest, GetdpbAndDskchgDescribeAFormattedDisk) {
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 1440).c_str()));
  ASSERT_FALSE(Carry(Format(1, 0)));
  for (const uint16_t entry : {TrapGetdpb, TrapDskchg}) {
    SCOPED_TRACE(entry == TrapGetdpb ? "GETDPB" : "DSKCHG");
    std::fill(ram.begin(), ram.end(), 0xEE);
    const Z80State after = ParameterBlock(entry, 0, 0xC100);
    EXPECT_FALSE(Carry(after));
    EXPECT_EQ(ram[0xC100], 0xEE) << "the byte at HL is not written";
    for (int i = 0; i < 18; ++i) EXPECT_EQ(ram[0xC101 + i], FormattedDpb[i]) << "HL + " << i + 1;
    EXPECT_EQ(ram[0xC113], 0xEE);
    EXPECT_EQ(after.bc.high, entry == TrapDskchg ? 0 : 0x55);
    EXPECT_EQ((after.interruptState & Iff1Bit) != 0, entry == TrapDskchg);
  }
}

TEST_F(ParameterBlockTest, RefusesDisksItCannotDescribe) {
  struct Case {
    const char* name;
    int offset;
    uint8_t value;
  };
  const Case cases[] = {
      {"sector size 0", 0x0C, 0x00},       {"sector size 16", 0x0B, 0x10},     {"sector size 768", 0x0C, 0x03},
      {"no sectors per cluster", 0x0D, 0}, {"3 sectors per cluster", 0x0D, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> boot(BootSectorTemplate, BootSectorTemplate + DiskSectorSize);
    boot[0x0B] = 0x00;
    boot[0x0C] = 0x02;
    boot[c.offset] = c.value;
    ASSERT_TRUE(ChangeDisk(0, WriteFile("bad.dsk", boot).c_str()));
    EXPECT_EQ(ParameterBlock(TrapGetdpb, 0, 0xC000).af.word, 12 << 8 | FlagC);
    EXPECT_EQ(ParameterBlock(TrapDskchg, 0, 0xC000).af.word, 12 << 8 | FlagC);
    EXPECT_EQ(ram[0xC001], 0) << "nothing written";
  }
}

TEST_F(ParameterBlockTest, EmptyDriveAndUnreadableBootSector) {
  EXPECT_EQ(ParameterBlock(TrapGetdpb, 0, 0xC000).af.word, 2 << 8 | FlagC);
  EXPECT_EQ(ParameterBlock(TrapDskchg, 1, 0xC000).af.word, 2 << 8 | FlagC);
  ASSERT_TRUE(ChangeDisk(0, WriteFile("tiny.dsk", std::vector<uint8_t>(100, 0)).c_str()));
  EXPECT_EQ(ParameterBlock(TrapGetdpb, 0, 0xC000).af.word, 12 << 8 | FlagC);
  EXPECT_EQ(ParameterBlock(TrapDskchg, 0, 0xC000).af.word, 12 << 8 | FlagC);
}

using FormatTest = MediaTest;

TEST_F(FormatTest, WritesTheWholeLayoutOfEachChoice) {
  struct Case {
    int choice;
    uint8_t media;
    int total, perFat, rootSectors;
  };
  for (const Case c : {Case{1, 0xF9, 1440, 3, 7}, Case{2, 0xF8, 720, 2, 7}}) {
    SCOPED_TRACE(c.choice);
    ASSERT_TRUE(ChangeDisk(1, WriteFile("f.dsk", {}).c_str()));
    const Z80State after = Format(c.choice, 1);
    EXPECT_FALSE(Carry(after));
    EXPECT_TRUE(after.interruptState & Iff1Bit);
    const auto disk = ReadFile(Path("f.dsk"));
    ASSERT_EQ(disk.size(), static_cast<size_t>(c.total) * DiskSectorSize);
    auto at = [&](int sector, int offset) { return disk[sector * DiskSectorSize + offset]; };
    EXPECT_EQ(at(0, 0), 0xEB);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&disk[3]), 8), "Vexadisk");
    EXPECT_EQ(at(0, 0x15), c.media);
    EXPECT_EQ(at(0, 0x13) | at(0, 0x14) << 8, c.total);
    EXPECT_EQ(at(0, 0x16), c.perFat);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&disk[0x77]), 38),
              "Boot error\r\nPress any key for retry\r\n$");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&disk[0x9E]), 11), "MSXDOS  SYS");
    for (int fat = 0; fat < 2; ++fat) {
      const int first = 1 + fat * c.perFat;
      EXPECT_EQ(at(first, 0), c.media);
      EXPECT_EQ(at(first, 1), 0xFF);
      EXPECT_EQ(at(first, 2), 0xFF);
      EXPECT_EQ(at(first, 3), 0);
      EXPECT_EQ(at(first + c.perFat - 1, 511), 0);
    }
    const int root = 1 + 2 * c.perFat;
    for (int s = root; s < root + c.rootSectors; ++s) EXPECT_EQ(at(s, 0) | at(s, 511), 0) << s;
    EXPECT_EQ(at(root + c.rootSectors, 0), 0xFF);
    EXPECT_EQ(at(c.total - 1, 511), 0xFF);
  }
}

TEST_F(FormatTest, RefusesBadChoicesEmptyDrivesAndReadOnlyImages) {
  EXPECT_EQ(Format(1, 0).af.word, 2 << 8 | FlagC);
  ASSERT_TRUE(ChangeDisk(0, MakeImage("a.dsk", 1440).c_str()));
  EXPECT_EQ(Format(0, 0).af.word, 12 << 8 | FlagC);
  EXPECT_EQ(Format(3, 0).af.word, 12 << 8 | FlagC);
  EXPECT_EQ(Format(1, 2).af.word, 2 << 8 | FlagC);
  diskReadOnly[0] = true;
  EXPECT_EQ(Format(1, 0).af.word, 0 << 8 | FlagC);
  EXPECT_EQ(ReadFile(Path("a.dsk"))[0], 1) << "the image is untouched";
}
