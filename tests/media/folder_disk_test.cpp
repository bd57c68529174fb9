// A host folder as a disk: what the drive shows at insertion, and what goes
// back into the folder at ejection (and what never does).
#include <cstring>

#include "media/dos_files.h"
#include "media_fixture.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The drive's file of this 11-byte name, read through the kernel's layer.
bool ReadFromDrive(const char* name, std::string& text) {
  FatVolume volume;
  DirSlot slot;
  if (MountDrive(0, volume) != DosError::None) return false;
  if (FindEntry(volume, 0, reinterpret_cast<const uint8_t*>(name), 0, 0, slot) != DosError::None) return false;
  std::vector<uint8_t> data(EntrySize(slot.entry));
  uint32_t got = 0;
  if (FileRead(volume, EntryCluster(slot.entry), EntrySize(slot.entry), 0, data.data(),
               static_cast<uint32_t>(data.size()), got) != DosError::None)
    return false;
  text = Text(data);
  return true;
}

// Writes a file onto the drive as the MSX would (replacing one of that name).
void WriteToDrive(const uint8_t* name, const std::string& text) {
  FatVolume volume;
  DirSlot slot;
  ASSERT_EQ(MountDrive(0, volume), DosError::None);
  if (FindEntry(volume, 0, name, 0, 0, slot) == DosError::None) {
    ASSERT_EQ(DeleteEntry(volume, slot), DosError::None);
  }
  // Written straight into a free slot, so that names the kernel would refuse get there too.
  ASSERT_EQ(FreeSlot(volume, 0, slot), DosError::None);
  std::memset(slot.entry, 0, 32);
  std::memcpy(slot.entry, name, 11);
  unsigned first = 0;
  uint32_t size = 0;
  ASSERT_EQ(FileWrite(volume, first, size, 0, reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<uint32_t>(text.size())),
            DosError::None);
  ASSERT_EQ(UpdateEntry(volume, slot, first, size), DosError::None);
  ASSERT_EQ(FinishDrive(0, volume), DosError::None);
}

void DeleteFromDrive(const char* name) {
  FatVolume volume;
  DirSlot slot;
  ASSERT_EQ(MountDrive(0, volume), DosError::None);
  ASSERT_EQ(FindEntry(volume, 0, reinterpret_cast<const uint8_t*>(name), 0, 0, slot), DosError::None);
  ASSERT_EQ(DeleteEntry(volume, slot), DosError::None);
  ASSERT_EQ(FinishDrive(0, volume), DosError::None);
}

std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class FolderDiskTest : public MediaTest {
 protected:
  std::filesystem::path disk;
  void SetUp() override {
    MediaTest::SetUp();
    disk = folder / "disk";
    std::filesystem::create_directories(disk / "sub");
    WriteFile("disk/readme.txt", Bytes("first text\r\n"));
    WriteFile("disk/GAME.COM", std::vector<uint8_t>(3000, 0xC9));
    WriteFile("disk/toolongname.txt", Bytes("left out"));
    WriteFile("disk/README.TXT.BAK", Bytes("left out too"));
    WriteFile("outside.txt", Bytes("beside the folder"));
  }
};

TEST_F(FolderDiskTest, TheDiskShowsTheFolders83FilesAndLeavesOutTheRest) {
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("leaving out toolongname.txt"), std::string::npos) << said;
  EXPECT_NE(said.find("leaving out README.TXT.BAK"), std::string::npos) << said;
  std::string text;
  ASSERT_TRUE(ReadFromDrive("README  TXT", text));
  EXPECT_EQ(text, "first text\r\n");
  ASSERT_TRUE(ReadFromDrive("GAME    COM", text));
  EXPECT_EQ(text, std::string(3000, '\xC9'));
  EXPECT_FALSE(ReadFromDrive("SUB        ", text));
  // Nothing changed: ejecting writes nothing.
  const auto before = std::filesystem::last_write_time(disk / "readme.txt");
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_EQ(std::filesystem::last_write_time(disk / "readme.txt"), before);
}

TEST_F(FolderDiskTest, EjectingWritesNewChangedAndDeletedFilesBackInsideTheFolder) {
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  WriteToDrive(reinterpret_cast<const uint8_t*>("README  TXT"), "second text");
  WriteToDrive(reinterpret_cast<const uint8_t*>("NEW     DAT"), "made on the MSX");
  DeleteFromDrive("GAME    COM");
  // Names a host would read as a path, or as something other than a file.
  for (const char* name : {"..         ", "A/B     TXT", "..\\X    TXT", ".HIDDEN    ", "NUL\x01    TXT"})
    WriteToDrive(reinterpret_cast<const uint8_t*>(name), "must not escape");
  const auto outside = Listing(folder);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("not written back"), std::string::npos) << errors;

  EXPECT_EQ(Text(ReadFile((disk / "readme.txt").string())), "second text") << "the host's own name kept";
  EXPECT_EQ(Text(ReadFile((disk / "NEW.DAT").string())), "made on the MSX");
  EXPECT_FALSE(std::filesystem::exists(disk / "GAME.COM"));
  EXPECT_EQ(Text(ReadFile((disk / "toolongname.txt").string())), "left out") << "files left out are kept";
  EXPECT_EQ(Listing(disk),
            (std::vector<std::string>{"NEW.DAT", "README.TXT.BAK", "readme.txt", "sub", "toolongname.txt"}));
  EXPECT_EQ(Listing(folder), outside) << "nothing written beside the folder";
  EXPECT_EQ(Text(ReadFile(Path("outside.txt"))), "beside the folder");
}

// A file the MSX left as it was is not written back: the host's own edits
// made while the disk was in the drive stay.
TEST_F(FolderDiskTest, AFileTheMsxDidNotChangeKeepsTheHostsEdits) {
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  WriteToDrive(reinterpret_cast<const uint8_t*>("NEW     DAT"), "made on the MSX");
  WriteFile("disk/readme.txt", Bytes("edited on the host"));
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_EQ(Text(ReadFile((disk / "readme.txt").string())), "edited on the host");
  EXPECT_EQ(Text(ReadFile((disk / "NEW.DAT").string())), "made on the MSX");
}

// Two drives on one folder would each write back their own copy at
// ejection, the second undoing what the first wrote: the second is refused.
TEST_F(FolderDiskTest, AFolderAlreadyInTheOtherDriveIsRefused) {
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  for (const std::filesystem::path& again : {disk, disk / ".", disk / "GAME.COM"}) {
    SCOPED_TRACE(again.string());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ChangeDisk(1, again.c_str()));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("already the disk in drive A"), std::string::npos) << said;
    EXPECT_FALSE(DiskPresent(1));
  }
  WriteToDrive(reinterpret_cast<const uint8_t*>("README  TXT"), "changed in drive A");
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_EQ(Text(ReadFile((disk / "readme.txt").string())), "changed in drive A");
  // Once drive A is empty, the folder goes into drive B.
  EXPECT_TRUE(ChangeDisk(1, disk.c_str()));
  ASSERT_TRUE(ChangeDisk(1, nullptr));
}

TEST_F(FolderDiskTest, AFolderTooLargeForTheDiskIsRefused) {
  WriteFile("disk/big1.bin", std::vector<uint8_t>(400 * 1024, 1));
  WriteFile("disk/big2.bin", std::vector<uint8_t>(400 * 1024, 2));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ChangeDisk(0, disk.c_str()));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("does not fit on a 720 KB disk"), std::string::npos) << said;
  EXPECT_FALSE(DiskPresent(0));
  EXPECT_TRUE(std::filesystem::exists(disk / "big1.bin"));
}

TEST_F(FolderDiskTest, AComProgramIsADiskHoldingOnlyIt) {
  ASSERT_TRUE(ChangeDisk(0, (disk / "GAME.COM").c_str()));
  std::string text;
  EXPECT_TRUE(ReadFromDrive("GAME    COM", text));
  EXPECT_FALSE(ReadFromDrive("README  TXT", text));
  WriteToDrive(reinterpret_cast<const uint8_t*>("OUTPUT  TXT"), "result");
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_EQ(Text(ReadFile((disk / "OUTPUT.TXT").string())), "result") << "written beside the program";
  EXPECT_TRUE(std::filesystem::exists(disk / "readme.txt"));
}

TEST_F(FolderDiskTest, ALinkInTheFolderNeverLeadsAWriteOutside) {
  std::filesystem::create_symlink(folder / "outside.txt", disk / "LINK.TXT");
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("leaving out LINK.TXT"), std::string::npos);
  WriteToDrive(reinterpret_cast<const uint8_t*>("LINK    TXT"), "from the MSX");
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_EQ(Text(ReadFile(Path("outside.txt"))), "beside the folder");
  EXPECT_FALSE(std::filesystem::is_symlink(disk / "LINK.TXT"));
  EXPECT_EQ(Text(ReadFile((disk / "LINK.TXT").string())), "from the MSX");
}

TEST_F(FolderDiskTest, AFolderDiskFormattedOnTheMsxRemovesNoFileOfTheFolder) {
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  Z80State format = At(TrapDskfmt);
  format.af.high = 1;
  ASSERT_FALSE(Carry(RunTrap(format)));
  WriteToDrive(reinterpret_cast<const uint8_t*>("AFTER   TXT"), "written after the format");
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("the disk was formatted"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(disk / "readme.txt"));
  EXPECT_TRUE(std::filesystem::exists(disk / "GAME.COM"));
  EXPECT_EQ(Text(ReadFile((disk / "AFTER.TXT").string())), "written after the format");
}

TEST_F(FolderDiskTest, AnEntryWhoseSizeNoDiskHoldsIsNotWrittenBack) {
  ASSERT_TRUE(ChangeDisk(0, disk.c_str()));
  WriteToDrive(reinterpret_cast<const uint8_t*>("HUGE    DAT"), "small");
  {
    FatVolume volume;
    DirSlot slot;
    ASSERT_EQ(MountDrive(0, volume), DosError::None);
    ASSERT_EQ(FindEntry(volume, 0, reinterpret_cast<const uint8_t*>("HUGE    DAT"), 0, 0, slot), DosError::None);
    SetEntrySize(slot.entry, 0xFFFFFFF0u);
    ASSERT_EQ(DirWriteSlot(volume, slot), DosError::None);
  }
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ChangeDisk(0, nullptr));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("HUGE.DAT is damaged on the disk"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(disk / "HUGE.DAT"));
  EXPECT_TRUE(std::filesystem::exists(disk / "readme.txt"));
}
