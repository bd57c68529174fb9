// Shared set-up of the disk kernel's end-to-end tests: images made with
// mtools in a copy of the run folder, boot programs placed in them, and the
// screen text of a state dump.
#pragma once
#include <filesystem>

#include "media_fixture.h"
#include "support/run.h"

namespace kernel_fixture {

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

inline std::string Mtools(const std::string& tool, const std::string& image, const std::string& arguments) {
  return "MTOOLSRC=/dev/null " + tool + " -i " + Quoted(image) + " " + arguments;
}

inline std::string Z80(const std::string& name) { return std::string(VEXA_Z80_DIR) + "/" + name + ".bin"; }

// Text as the hexadecimal digits of its bytes, the way the state dump shows VRAM.
inline std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

inline std::string VramOfDump(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("vram ", 0) == 0) return line;
  return {};
}

// Puts a boot program (assembled for 0C01Eh) into an image's boot sector.
inline void PlaceBootProgram(const std::string& image, const std::string& program) {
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

class KernelDiskTest : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    if (MediaTest::Shell("command -v mformat && command -v mcopy") != 0) GTEST_SKIP() << "mtools missing";
    folder =
        CopyOfRunFolder("vexa-kernel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }
  std::string MakeDisk(const std::string& name) {
    const std::string image = folder + "/" + name;
    std::ofstream(image, std::ios::binary).close();
    EXPECT_EQ(MediaTest::Shell(Mtools("mformat", image, "-f 720 -C ::")), 0);
    return image;
  }
};

}  // namespace kernel_fixture

using namespace kernel_fixture;
