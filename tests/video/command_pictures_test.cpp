// The Z80 test program that draws with every command, run on the real machine
// in each bitmap mode and compared with the pictures it must show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/golden.h"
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

    const std::string golden = std::string(VEXA_FIXTURE_DIR) + "/command_mode" + std::to_string(mode) + ".png";
    EXPECT_TRUE(MatchesGoldenPng(golden, folder + "/" + shot));
  }
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
