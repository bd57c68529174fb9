// The headless host: scripted buttons and captured pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless_host.h"
#include "machine/config.h"
#include "machine/user_input.h"
#include "support/host.h"
#include "support/png_file.h"
#include "video/renderer.h"

namespace {

std::vector<char*> Arguments(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

class HeadlessCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallRenderers();
    SetHost(&headlessHost);
    machineConfig = MachineConfig{};
    headlessOptions = HeadlessOptions{};
    quitRequested = 0;
  }
  void TearDown() override {
    if (frameBuffer) headlessHost.frontEndClose();
    headlessOptions = HeadlessOptions{};
  }
  // Takes options as the command line gives them; true when all were good.
  static bool Take(std::vector<std::string> words) {
    words.insert(words.begin(), "vexa-headless");
    std::vector<char*> argv = Arguments(words);
    return TakeHeadlessOptions(static_cast<int>(words.size()), argv.data()) >= 0;
  }
};

TEST_F(HeadlessCapture, PressesAreHeldForTheirFramesAndReleasedInReverse) {
  ASSERT_TRUE(Take({"--press", "1:UP+B:3", "--press", "4:R+A:2", "--press", "5:RIGHT:1"}));
  ASSERT_EQ(headlessHost.frontEndOpen(), 1);
  // What the MSX sees after each frame's poll.
  const struct {
    uint8_t joystick;
    uint8_t row0;
  } expected[] = {
      {0x00, 0xFF},                              // frame 0
      {0x11, 0xFF}, {0x11, 0xFF}, {0x11, 0xFF},  // 1-3: up and trigger A
      {0x00, 0xFD},                              // 4: released before R+A types 1
      {0x08, 0xFD},                              // 5: right; R+A still held
      {0x00, 0xFF}, {0x00, 0xFF},                // 6, 7: all released, key 1 too
  };
  for (int frame = 0; frame < 8; ++frame) {
    PollInput();
    EXPECT_EQ(joystickState, expected[frame].joystick) << "frame " << frame;
    EXPECT_EQ(hostKeyboard[0], expected[frame].row0) << "frame " << frame;
  }
  EXPECT_FALSE(shiftHeld);
  EXPECT_EQ(headlessFrameCount, 8);
}

TEST_F(HeadlessCapture, FrameLimitRequestsTheQuit) {
  ASSERT_TRUE(Take({"--frames", "3"}));
  ASSERT_EQ(headlessHost.frontEndOpen(), 1);
  for (int frame = 0; frame < 2; ++frame) PollInput();
  EXPECT_EQ(quitRequested, 0);
  PollInput();
  EXPECT_EQ(quitRequested, 1);
}

TEST_F(HeadlessCapture, EveryKthShownFrameIsSavedUnderItsFrameNumber) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vexa-every-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(Take({"--screenshot-every", "2", folder.string()}));
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  ASSERT_EQ(headlessHost.frontEndOpen(), 1);
  for (int update = 1; update <= 5; ++update) {
    for (int i = 0; i < screenWidth * screenHeight; ++i) frameBuffer[i] = static_cast<uint16_t>(update * 0x0841);
    PollInput();
    PollInput();
    ShowFrame();
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-000004.png", "frame-000008.png"}));
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(ReadPngRgb((folder / "frame-000008.png").c_str(), rgb, width, height, &error)) << error;
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  uint8_t want[3];
  Rgb565ToRgb(4 * 0x0841, want);
  EXPECT_EQ(rgb[0], want[0]);
  EXPECT_EQ(rgb[1], want[1]);
  EXPECT_EQ(rgb[2], want[2]);
  std::filesystem::remove_all(folder);
}

TEST_F(HeadlessCapture, ShownPictureCarriesTheMessage) {
  ASSERT_EQ(headlessHost.frontEndOpen(), 1);
  SetMessage("\n Disk A: X \n\n");
  ShowFrame();
  int white = 0;
  for (uint16_t pixel : headlessScreen) white += pixel == 0xFFFF;
  EXPECT_GT(white, 0);
  EXPECT_EQ(messageFramesLeft, 49);
}

TEST(Rgb565, ExpandsToFullRange) {
  const struct {
    uint16_t pixel;
    uint8_t r, g, b;
  } cases[] = {{0x0000, 0, 0, 0},   {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
               {0x07E0, 0, 255, 0}, {0x001F, 0, 0, 255},     {0x8410, 132, 130, 132}};
  for (const auto& c : cases) {
    uint8_t rgb[3];
    Rgb565ToRgb(c.pixel, rgb);
    EXPECT_EQ(rgb[0], c.r) << std::hex << c.pixel;
    EXPECT_EQ(rgb[1], c.g) << std::hex << c.pixel;
    EXPECT_EQ(rgb[2], c.b) << std::hex << c.pixel;
  }
}

}  // namespace
