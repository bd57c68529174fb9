// The Z80 test program that draws with every command, run on the real machine
// in each bitmap mode and compared with the pictures it must show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/run.h"

namespace {

TEST(CommandPictures, EveryCommandDrawsTheGoldenPictureInModes5To8) {
  const std::string folder = CopyOfRunFolder("vexa-commands");
  for (int mode = 5; mode <= 8; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string program = std::string(VEXA_Z80_DIR) + "/command_draw" + std::to_string(mode) + ".bin";
    const std::string shot = "mode" + std::to_string(mode) + ".png";
    const CommandResult run =
        RunCommand(HeadlessProgram() + " --frames 300 --screenshot " + shot + " -msx2 " + program, folder);
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<uint8_t> got, want;
    int width = 0, height = 0, goldenWidth = 0, goldenHeight = 0;
    std::string error;
    ASSERT_TRUE(ReadPngRgb((folder + "/" + shot).c_str(), got, width, height, &error)) << error;
    const std::string golden = std::string(VEXA_FIXTURE_DIR) + "/command_mode" + std::to_string(mode) + ".png";
    ASSERT_TRUE(ReadPngRgb(golden.c_str(), want, goldenWidth, goldenHeight, &error)) << error;
    ASSERT_EQ(width, goldenWidth);
    ASSERT_EQ(height, goldenHeight);
    int differing = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i + 2 < got.size(); i += 3)
      if (got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2]) {
        if (differing++ == 0) {
          firstX = static_cast<int>(i / 3) % width;
          firstY = static_cast<int>(i / 3) / width;
        }
      }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << "); picture kept in " << folder << "/"
                            << shot;
  }
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
