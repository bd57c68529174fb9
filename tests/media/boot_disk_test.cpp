// End to end: the free BIOS starts our boot disk ROM, which boots a disk.
#include <filesystem>

#include "media_fixture.h"
#include "support/run.h"

namespace {

// The boot sector fixture on an otherwise empty 720 KB image.
std::vector<uint8_t> BootImage() {
  auto image = MediaTest::ReadFile(std::string(VEXA_Z80_DIR) + "/boot_marker.bin");
  EXPECT_EQ(image.size(), 512u);
  image.resize(1440 * DiskSectorSize, 0);
  return image;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Text as the hexadecimal digits of its bytes, the way the state dump shows VRAM.
std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

std::string VramOfDump(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("vram ", 0) == 0) return line;
  return {};
}

}  // namespace

TEST(BootDisk, TheBootProgramRunsWithCarrySetOnEveryModel) {
  for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
    SCOPED_TRACE(model);
    const std::string folder = CopyOfRunFolder("vexa-boot-disk");
    const std::string image = folder + "/boot.dsk";
    const auto before = BootImage();
    Save(image, before);
    Save(folder + "/other.dsk", before);
    const CommandResult run =
        RunCommand(HeadlessProgram() + " --frames 200 " + model + " -diska boot.dsk -diska other.dsk", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Inserting boot.dsk into drive A"), std::string::npos) << run.output;
    const auto after = MediaTest::ReadFile(image);
    ASSERT_EQ(after.size(), before.size());
    // Sector 1 is the boot sector as it was in memory after the program ran.
    std::vector<uint8_t> expected(before.begin(), before.begin() + DiskSectorSize);
    expected[0x100] = 'C';
    expected[0x101] = 1;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin() + DiskSectorSize))
        << "mark '" << after[DiskSectorSize + 0x100] << "', calls " << int(after[DiskSectorSize + 0x101]);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + DiskSectorSize, after.begin()));
    std::filesystem::remove_all(folder);
  }
}

TEST(BootDisk, TheNextDiskButtonSwapsTheImageThatAResetBoots) {
  const std::string folder = CopyOfRunFolder("vexa-boot-swap");
  const auto boot = BootImage();
  Save(folder + "/first.dsk", boot);
  Save(folder + "/second.dsk", boot);
  // R + volume down at frame 150 puts second.dsk in drive A; R + START at
  // frame 170 resets the machine, which boots from it.
  const CommandResult run = RunCommand(HeadlessProgram() +
                                           " --frames 400 --press 150:R+VOLDOWN:2 --press 170:R+START:2"
                                           " -diska first.dsk -diska second.dsk",
                                       folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(" Disk A: second.dsk "), std::string::npos) << run.output;
  for (const char* name : {"/first.dsk", "/second.dsk"}) {
    SCOPED_TRACE(name);
    const auto after = MediaTest::ReadFile(folder + name);
    ASSERT_EQ(after.size(), boot.size());
    EXPECT_EQ(after[DiskSectorSize + 0x100], 'C');
    EXPECT_EQ(after[DiskSectorSize + 0x101], 1) << "booted once from each image";
  }
  std::filesystem::remove_all(folder);
}

TEST(BootDisk, ADiskFormattedHereShowsTheBootErrorAndWaitsForAKey) {
  const std::string folder = CopyOfRunFolder("vexa-boot-formatted");
  const std::string image = folder + "/blank.dsk";
  Save(image, {});
  ASSERT_TRUE(ChangeDisk(0, image.c_str()));
  Z80State format = At(TrapDskfmt);
  format.af.high = 1;
  ASSERT_FALSE(Carry(RunTrap(format)));
  ChangeDisk(0, nullptr);

  const std::string waiting = HeadlessProgram() + " --frames 300 --dump-state waiting.txt -diska blank.dsk";
  const CommandResult first = RunCommand(waiting, folder);
  EXPECT_EQ(first.status, 0) << first.output;
  const std::string shown = VramOfDump(folder + "/waiting.txt");
  EXPECT_NE(shown.find(Hex("Boot error")), std::string::npos);
  EXPECT_NE(shown.find(Hex("Press any key for retry")), std::string::npos);
  EXPECT_EQ(shown.find(Hex("No cartridge found")), std::string::npos) << "the BIOS waits for the key";

  // R + A types the key "1"; the boot program returns and the BIOS goes on.
  const CommandResult second = RunCommand(
      HeadlessProgram() + " --frames 500 --press 300:R+A:10 --dump-state after.txt -diska blank.dsk", folder);
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_NE(VramOfDump(folder + "/after.txt").find(Hex("No cartridge found")), std::string::npos);
  std::filesystem::remove_all(folder);
}
