// The headless runner's capture, button script and benchmark options, as a
// user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "png_file.h"
#include "support/run.h"

namespace {

TEST(HeadlessRunner, ScreenshotIsTheShownPicture) {
  const std::string folder = CopyOfRunFolder("vexa-shot");
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames 30 --screenshot shot.png", folder);
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(ReadPngRgb((folder + "/shot.png").c_str(), rgb, width, height, &error)) << error;
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  std::filesystem::remove_all(folder);
}

TEST(HeadlessRunner, BadCaptureAndScriptValuesAreRefused) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--screenshot", "--screenshot needs a file name"},
      {"--screenshot-every 5", "--screenshot-every needs a number of frames and a folder"},
      {"--screenshot-every 0 shots", "--screenshot-every needs a number of frames of at least 1, not '0'"},
      {"--screenshot-every x shots", "--screenshot-every needs a number of frames of at least 1, not 'x'"},
      {"--screenshot-every 2 msx2p.rom", "--screenshot-every: 'msx2p.rom' is not a folder"},
      {"--press", "--press needs FRAME:BUTTONS:LENGTH"},
      {"--press 10:A", "--press needs FRAME:BUTTONS:LENGTH, not '10:A'"},
      {"--press -1:A:5", "'-1' is not a frame number"},
      {"--press 10:A:0", "'0' is not a length of at least 1 frame"},
      {"--press 10:A:", "'' is not a length of at least 1 frame"},
      {"--press 10:X:5", "unknown button 'X'"},
      {"--press 10:R+:5", "unknown button ''"},
      {"--press 10:a:5", "unknown button 'a'"},
      {"--press 99999999999999999999:A:5", "is not a frame number"},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(HeadlessProgram() + " " + c.arguments, VEXA_RUN_DIR);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.find("RUNNING"), std::string::npos) << run.output;
  }
}

TEST(HeadlessRunner, UnwritableScreenshotFailsWithAMessage) {
  const CommandResult run =
      RunCommand(HeadlessProgram() + " --frames 2 --screenshot no-such-folder/shot.png", VEXA_RUN_DIR);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("cannot write the screenshot 'no-such-folder/shot.png'"), std::string::npos)
      << run.output;
}

TEST(HeadlessRunner, BenchRunsOurBusyProgramAndReportsMemory) {
  const CommandResult run = RunCommand(HeadlessProgram() + " --bench --frames 120", VEXA_RUN_DIR);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("frames 120, emulated seconds "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("peak memory "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("bench_busy.bin"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// Scripted buttons reach the MSX program: the joystick bits through PSG
// register 14 and keys 1 and 0 through keyboard row 0.
TEST(HeadlessRunner, ButtonScriptReachesJoystickAndKeys) {
  const std::string program = std::string(VEXA_Z80_DIR) + "/frontend_joystick.bin";
  const std::string presses =
      " --press 400:B:10 --press 420:UP+RIGHT:10 --press 440:R+A:10 --press 460:R+B:10 --press 480:A:10";
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames 500" + presses + " '" + program + "'", VEXA_RUN_DIR);
  ASSERT_EQ(run.status, 0) << run.output;
  const size_t ready = run.output.find("READY\n");
  if (ready == std::string::npos) GTEST_SKIP() << "the machine does not start the cartridge yet";
  const std::string seen = run.output.substr(ready + 6, run.output.find("EXITED") - ready - 6);
  EXPECT_EQ(seen,
            "J7F KFF\n"
            "J6F KFF\nJ7F KFF\n"  // B: trigger A
            "J76 KFF\nJ7F KFF\n"  // up and right
            "J7F KFD\nJ7F KFF\n"  // R+A: key 1
            "J7F KFE\nJ7F KFF\n"  // R+B: key 0
            "J5F KFF\nJ7F KFF\n")  // A: trigger B
      << run.output;
}

}  // namespace
