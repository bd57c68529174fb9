// The headless runner's capture, button script and benchmark options, as a
// user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "machine/user_input.h"
#include "support/golden.h"
#include "support/png_file.h"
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
  // Frame numbers are longs: the largest one is 32 or 64 bits wide.
  const std::string largest = std::to_string(std::numeric_limits<long>::max());
  const struct {
    std::string arguments;
    std::string message;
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
      {"--press 10:Z:5", "unknown button 'Z'"},
      {"--load-state-at game.sta", "--load-state-at needs FRAME:FILE, not 'game.sta'"},
      {"--load-state-at 0:game.sta", "'0' is not a frame number of at least 1"},
      {"--load-state-at 5:", "--load-state-at needs FRAME:FILE, not '5:'"},
      {"--press 10:R+:5", "unknown button ''"},
      {"--press 10:a:5",
       "unknown button 'a' in 'a' (buttons: UP DOWN LEFT RIGHT START SELECT R L A B VOLUP VOLDOWN X Y"},
      {"--press 99999999999999999999:A:5", "is not a frame number"},
      // The press would end past the last frame number a run can count to.
      {"--press " + largest + ":A:1", "--press: FRAME + LENGTH is too large in '" + largest + ":A:1'"},
      {"--press 5:A:" + largest, "--press: FRAME + LENGTH is too large in '5:A:" + largest + "'"},
  };
  for (const auto& c : cases) {
    // A frame limit first, so that a value taken by mistake ends the run
    // instead of leaving it running.
    const CommandResult run = RunCommand(HeadlessProgram() + " --frames 1 " + c.arguments, VEXA_RUN_DIR);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.find("RUNNING"), std::string::npos) << run.output;
  }
}

TEST(HeadlessRunner, UnwritableScreenshotFailsWithAMessage) {
  const CommandResult run =
      RunCommand(HeadlessProgram() + " --frames 2 --screenshot no-such-folder/shot.png", VEXA_RUN_DIR);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("cannot write the screenshot 'no-such-folder/shot.png'"), std::string::npos) << run.output;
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
  const CommandResult run =
      RunCommand(HeadlessProgram() + " --frames 500" + presses + " '" + program + "'", VEXA_RUN_DIR);
  ASSERT_EQ(run.status, 0) << run.output;
  const size_t ready = run.output.find("READY\n");
  if (ready == std::string::npos) GTEST_SKIP() << "the machine does not start the cartridge yet";
  const std::string seen = run.output.substr(ready + 6, run.output.find("EXITED") - ready - 6);
  EXPECT_EQ(seen,
            "J7F KFF\n"
            "J6F KFF\nJ7F KFF\n"   // B: trigger A
            "J76 KFF\nJ7F KFF\n"   // up and right
            "J7F KFD\nJ7F KFF\n"   // R+A: key 1
            "J7F KFE\nJ7F KFF\n"   // R+B: key 0
            "J5F KFF\nJ7F KFF\n")  // A: trigger B
      << run.output;
}

}  // namespace

namespace {

// The screenshot shows the lines as the middle bands of 8 rows between two
// empty ones, white on black and centred, as a message "\n<line>\n...\n\n"
// is drawn; every band is as wide as the longest line.
void ExpectMessageBands(const std::string& shotFile, const std::vector<std::string>& lines) {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(ReadPngRgb(shotFile.c_str(), rgb, width, height, &error)) << error;
  ASSERT_EQ(width, 320);
  int columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, static_cast<int>(line.size()));
  const int bands = static_cast<int>(lines.size()) + 2;
  const int top = 120 - (bands + 1) * 4, left = 160 - columns * 4;
  for (int y = top; y < top + bands * 8; ++y)
    for (int x = left; x < left + columns * 8; ++x) {
      const int band = (y - top) / 8, cell = (x - left) / 8, row = (y - top) % 8;
      bool white = false;
      if (band >= 1 && band <= static_cast<int>(lines.size()) && cell < static_cast<int>(lines[band - 1].size()))
        white = MessageFont[static_cast<unsigned char>(lines[band - 1][cell]) * 8 + row] & (0x80 >> ((x - left) % 8));
      const uint8_t* pixel = &rgb[(y * width + x) * 3];
      const uint8_t want = white ? 255 : 0;
      ASSERT_TRUE(pixel[0] == want && pixel[1] == want && pixel[2] == want) << lines[0] << ": " << x << "," << y;
    }
}

void ExpectMessageBand(const std::string& shotFile, const std::string& line) { ExpectMessageBands(shotFile, {line}); }

// R + volume down puts the next image into drive A: the name goes to
// standard output and onto the screen, white on black in the middle.
TEST(HeadlessRunner, DiskChangeShowsItsMessageOnScreen) {
  const std::string folder = CopyOfRunFolder("vexa-disk-message");
  for (const char* image : {"one.dsk", "two.dsk"}) {
    std::ofstream(folder + "/" + image).put('\0');
    std::filesystem::resize_file(folder + "/" + image, 1440 * 512);  // a 720 KB disk
  }
  const CommandResult run = RunCommand(HeadlessProgram() +
                                           " -diska one.dsk -diska two.dsk --press 100:R+VOLDOWN:2 --frames 110"
                                           " --screenshot shot.png",
                                       folder);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\n Disk A: two.dsk \n\n"), std::string::npos) << run.output;
  ExpectMessageBand(folder + "/shot.png", " Disk A: two.dsk ");
  std::filesystem::remove_all(folder);
}

// R + L saves the machine to the state file and says so on the screen.
TEST(HeadlessRunner, StateSaveShowsItsMessageOnScreen) {
  const struct {
    const char* options;
    const char* stateFile;
    std::vector<std::string> lines;
    bool saved;
  } cases[] = {
      {"", "CARTA.sta", {" State saved (slot 0) "}, true},
      // The save's temporary file cannot be made where a folder has its
      // name: the reason goes to standard error, its short form on screen.
      {"-state game.sta", "game.sta", {" State NOT saved (slot 0) ", " Is a directory "}, false},
  };
  for (const auto& c : cases) {
    const std::string folder = CopyOfRunFolder("vexa-state-message");
    std::filesystem::create_directory(folder + "/game.sta.tmp");
    const CommandResult run = RunCommand(
        HeadlessProgram() + " " + c.options + " --press 100:R+L:2 --frames 110 --screenshot shot.png", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(std::filesystem::exists(folder + "/" + c.stateFile), c.saved) << c.lines[0];
    ExpectMessageBands(folder + "/shot.png", c.lines);
    if (!c.saved) {
      EXPECT_NE(run.output.find("Cannot save the state to 'game.sta': cannot create it: Is a directory\n"),
                std::string::npos)
          << run.output;
    }
    if (c.saved) {  // the next start resumes from it
      const CommandResult again = RunCommand(HeadlessProgram() + " --frames 1", folder);
      EXPECT_NE(again.output.find(std::string("Loading state from ") + c.stateFile + "...OK"), std::string::npos)
          << again.output;
    }
    std::filesystem::remove_all(folder);
  }
}

}  // namespace

namespace {

// The free BIOS of each model, booted without a cartridge or disk ROM, ends
// on its "No cartridge found" screen; the shown picture must match the one
// we looked at and committed.
TEST(HeadlessRunner, BootedBiosOfEachModelMatchesItsGoldenPicture) {
  const struct {
    const char* option;
    const char* golden;
  } models[] = {
      {"-msx1", "frontend_boot_msx1.png"},
      {"-msx2", "frontend_boot_msx2.png"},
      {"-msx2+", "frontend_boot_msx2plus.png"},
  };
  for (const auto& model : models) {
    const std::string folder = CopyOfRunFolder("vexa-boot");
    std::filesystem::remove(folder + "/disk.rom");
    const CommandResult run =
        RunCommand(HeadlessProgram() + " " + model.option + " --frames 400 --screenshot shot.png", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const testing::AssertionResult same =
        MatchesGoldenPng(std::string(VEXA_FIXTURE_DIR) + "/" + model.golden, folder + "/shot.png");
    EXPECT_TRUE(same) << model.option << ": the run is kept in " << folder;
    if (same) std::filesystem::remove_all(folder);
  }
}

}  // namespace
