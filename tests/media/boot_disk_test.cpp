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

}  // namespace

TEST(BootDisk, TheBootProgramRunsWithCarrySetOnEveryModel) {
  for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
    SCOPED_TRACE(model);
    const std::string folder = CopyOfRunFolder("vexa-boot-disk");
    const std::string image = folder + "/boot.dsk";
    const auto before = BootImage();
    Save(image, before);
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
