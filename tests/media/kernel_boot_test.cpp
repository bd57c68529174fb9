// End to end: disks boot through our disk kernel on the free ROMs, as the
// common MSX-DOS boot sector does.
#include <filesystem>

#include "media_fixture.h"
#include "support/run.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Mtools(const std::string& tool, const std::string& image, const std::string& arguments) {
  return "MTOOLSRC=/dev/null " + tool + " -i " + Quoted(image) + " " + arguments;
}

std::string Z80(const std::string& name) { return std::string(VEXA_Z80_DIR) + "/" + name + ".bin"; }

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

// Puts a boot program (assembled for 0C01Eh) into an image's boot sector.
void PlaceBootProgram(const std::string& image, const std::string& program) {
  auto bytes = MediaTest::ReadFile(image);
  const auto code = MediaTest::ReadFile(program);
  ASSERT_GE(bytes.size(), 512u);
  ASSERT_LE(code.size(), 512u - 0x1E);
  bytes[0] = 0xEB;
  bytes[1] = 0xFE;
  bytes[2] = 0x90;
  std::copy(code.begin(), code.end(), bytes.begin() + 0x1E);
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class KernelBootTest : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    if (MediaTest::Shell("command -v mformat && command -v mcopy") != 0) GTEST_SKIP() << "mtools missing";
    folder = CopyOfRunFolder("vexa-kernel-boot");
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string MakeDisk(const std::string& name) {
    const std::string image = folder + "/" + name;
    std::ofstream(image, std::ios::binary).close();
    EXPECT_EQ(MediaTest::Shell(Mtools("mformat", image, "-f 720 -C ::")), 0);
    return image;
  }
};

}  // namespace

TEST_F(KernelBootTest, ALoaderBootSectorReadsItsFileThroughTheKernel) {
  for (const char* model : {"-msx1", "-msx2+"}) {
    SCOPED_TRACE(model);
    const std::string image = MakeDisk("loader.dsk");
    ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("loader_file")) + " ::LOADER.BIN")), 0);
    PlaceBootProgram(image, Z80("loader_boot"));
    const auto before = MediaTest::ReadFile(image);
    const CommandResult run =
        RunCommand(HeadlessProgram() + " --frames 300 --dump-state dump.txt " + model + " -diska loader.dsk", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("LOADER: whole"), std::string::npos) << run.output;
    EXPECT_NE(VramOfDump(folder + "/dump.txt").find(Hex("LOADER RAN")), std::string::npos);
    EXPECT_EQ(MediaTest::ReadFile(image), before) << "reading writes nothing";
  }
}

TEST_F(KernelBootTest, ABootProgramThatFindsNoFileGoesBackToTheBios) {
  const std::string image = MakeDisk("empty.dsk");
  PlaceBootProgram(image, Z80("loader_boot"));
  const CommandResult run =
      RunCommand(HeadlessProgram() + " --frames 400 --dump-state dump.txt -diska empty.dsk", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\nF"), std::string::npos) << run.output;
  EXPECT_NE(VramOfDump(folder + "/dump.txt").find(Hex("No cartridge found")), std::string::npos)
      << "the BIOS went on with its own stack";
}
