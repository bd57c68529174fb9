// Our demo cartridge on the real core: it plays its tune on the PSG and the
// SCC, and its ship follows the joystick.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Demo : public testing::Test {
 protected:
  void SetUp() override {
    folder = CopyOfRunFolder("vexa-demo");
    fs::copy_file(fs::path(VEXA_Z80_DIR) / "vexa_demo.bin", fs::path(folder) / "demo.rom");
  }
  void TearDown() override { fs::remove_all(folder); }
  void Run(const std::string& options) {
    const CommandResult run = RunCommand(HeadlessProgram() + " " + options + " demo.rom", folder);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  std::string folder;
};

TEST_F(Demo, IsAnOrdinary16KbCartridge) {
  const std::vector<uint8_t> rom = Bytes(fs::path(folder) / "demo.rom");
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(rom[0], 'A');
  EXPECT_EQ(rom[1], 'B');
}

TEST_F(Demo, PlaysItsTuneOnThePsgAndTheScc) {
  // The tune with the PSG alone on the right and the SCC in both channels.
  Run("--frames 360 --wav tune.wav -stereo");
  const std::vector<uint8_t> wav = Bytes(fs::path(folder) / "tune.wav");
  std::vector<int16_t> left, right;
  for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
    left.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    right.push_back(static_cast<int16_t>(wav[at + 2] | wav[at + 3] << 8));
  }
  ASSERT_GT(left.size(), 4u * 22000);
  // The last two seconds: SCC notes on the left, the PSG's on the right.
  const size_t from = left.size() - 2 * 22000;
  int sccSwing = 0, psgSwing = 0;
  for (size_t i = from; i < left.size(); ++i) {
    sccSwing = std::max(sccSwing, std::abs(int{left[i]}));
    psgSwing = std::max(psgSwing, std::abs(right[i] - left[i]));
  }
  EXPECT_GT(sccSwing, 1000);
  EXPECT_GT(psgSwing, 1000);
}

TEST_F(Demo, TheShipFollowsTheJoystick) {
  Run("--frames 260 --press 150:B:5 --screenshot still.png --wav still.wav");
  Run("--frames 260 --press 150:B:5 --press 200:RIGHT:30 --screenshot moved.png");
  Run("--frames 260 --press 150:B:5 --screenshot again.png --wav again.wav");
  const auto still = Bytes(fs::path(folder) / "still.png");
  ASSERT_FALSE(still.empty());
  EXPECT_NE(still, Bytes(fs::path(folder) / "moved.png"));
  EXPECT_EQ(still, Bytes(fs::path(folder) / "again.png"));  // and the same run gives the same picture and sound
  EXPECT_EQ(Bytes(fs::path(folder) / "still.wav"), Bytes(fs::path(folder) / "again.wav"));
}

}  // namespace
