// The real program in a real window: vexa under Xvfb with SDL's own X11
// driver opens its screen, boots the free BIOS, shows the same picture as
// the headless runner, and quits cleanly on SIGTERM, which SDL turns into a
// quit event. Xvfb keeps its screen in a file (-fbdir), in XWD format.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/run.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads a 16-bit 5:6:5 XWD screen dump as 8-bit RGB.
bool ReadXwd565(const std::string& fileName, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error) {
  std::ifstream in(fileName, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 100) return error = "short file", false;
  auto field = [&](int index) { return BigEndian32(&data[index * 4]); };
  const uint32_t headerSize = field(0), byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
  width = static_cast<int>(field(4));
  height = static_cast<int>(field(5));
  if (bitsPerPixel != 16 || redMask != 0xF800 || greenMask != 0x07E0 || blueMask != 0x001F)
    return error = "not a 5:6:5 screen", false;
  const size_t start = headerSize + size_t{colours} * 12;
  if (data.size() < start + size_t{bytesPerLine} * height) return error = "short image", false;
  rgb.resize(size_t{3} * width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &data[start + size_t{bytesPerLine} * y + size_t{2} * x];
      const uint16_t pixel = byteOrder == 0 ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
      Rgb565ToRgb(pixel, &rgb[(size_t{1} * y * width + x) * 3]);
    }
  return true;
}

TEST(Window, VexaOpensShowsTheBootedBiosAndQuitsUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string folder = CopyOfRunFolder("vexa-window");
  const std::string vexa = std::string(VEXA_BUILD_DIR) + "/vexa";
  std::filesystem::create_directories(folder + "/screen");
  // Wait for the machine to run, give the BIOS time to draw its final
  // screen (150 frames), take Xvfb's screen, then ask vexa to stop.
  // clang-format off
  const std::string script = "unset SDL_VIDEODRIVER\n"
                             "export SDL_AUDIODRIVER=dummy\n"
                             // Under LeakSanitizer: the window libraries' own blocks are not ours.
                             "export LSAN_OPTIONS=\"$LSAN_OPTIONS:suppressions=" VEXA_SOURCE_DIR "/scripts/lsan.supp\"\n"
                             "'" + vexa + "' >out.txt 2>&1 &\n"
                             "pid=$!\n"
                             "i=0\n"
                             "while [ $i -lt 100 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do\n"
                             "  sleep 0.1; i=$((i+1))\n"
                             "done\n"
                             "sleep 4.5\n"
                             "cp screen/Xvfb_screen0 window.xwd\n"
                             "kill -TERM $pid\n"
                             "(sleep 10; kill -KILL $pid) >/dev/null 2>&1 &\n"  // never leave it behind
                             "watchdog=$!\n"
                             "wait $pid\n"
                             "echo \"vexa exit status $?\"\n"
                             "kill $watchdog 2>/dev/null\n"
                             "cat out.txt\n";
  // clang-format on
  FILE* file = std::fopen((folder + "/window.sh").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(script.c_str(), file);
  std::fclose(file);
  const CommandResult run =
      RunCommand("timeout 60 xvfb-run -a -s '-screen 0 320x240x16 -fbdir screen' sh window.sh", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("EXITED at PC = "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Shutting down...\n"), std::string::npos) << run.output;

  const CommandResult headless = RunCommand(HeadlessProgram() + " --frames 400 --screenshot headless.png", folder);
  ASSERT_EQ(headless.status, 0) << headless.output;
  std::vector<uint8_t> window, expected;
  int width = 0, height = 0, expectedWidth = 0, expectedHeight = 0;
  std::string error;
  ASSERT_TRUE(ReadXwd565(folder + "/window.xwd", window, width, height, error)) << error;
  ASSERT_TRUE(ReadPngRgb((folder + "/headless.png").c_str(), expected, expectedWidth, expectedHeight, &error)) << error;
  ASSERT_EQ(width, expectedWidth);
  ASSERT_EQ(height, expectedHeight);
  size_t differing = 0;
  for (size_t i = 0; i < window.size(); ++i) differing += window[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "the window differs from the headless picture; both are in " << folder;
  if (differing == 0) std::filesystem::remove_all(folder);
}

}  // namespace
