// Probe cartridges of our own look at the machine the way published software
// does and print what they find through the printer port.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/run.h"

namespace {

// What the cartridge printed, from its start to the end of the run.
std::string RunProbe(const std::string& program, const std::string& options, int frames) {
  const std::string image = std::string(VEXA_Z80_DIR) + "/" + program;
  const CommandResult run = RunCommand(
      HeadlessProgram() + " --frames " + std::to_string(frames) + " " + options + " '" + image + "'", VEXA_RUN_DIR);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string start = "RUNNING ROM CODE...\n";
  const size_t from = run.output.find(start);
  const size_t to = run.output.find("EXITED at PC");
  if (from == std::string::npos || to == std::string::npos || to < from) return run.output;
  return run.output.substr(from + start.size(), to - from - start.size());
}

// The count printed after `label` ("T1 3A" gives 0x3A), or -1.
int PrintedCount(const std::string& printed, const std::string& label) {
  const size_t at = printed.find(label + " ");
  return at == std::string::npos ? -1 : std::stoi(printed.substr(at + label.size() + 1, 2), nullptr, 16);
}

TEST(HardwareProbe, MsxAudioIsFoundByItsStatusPortOnlyWhenPresent) {
  EXPECT_EQ(RunProbe("msx_audio_probe.bin", "", 200), "AUDIO NO\n");
  const std::string printed = RunProbe("msx_audio_probe.bin", "-msxaudio", 600);
  ASSERT_EQ(printed.substr(0, 10), "AUDIO YES\n") << printed;
  // C-BIOS runs the VDP at 50 Hz: 60 frames are 60 x 313 x 228 processor
  // cycles. Timer 1 from 0 overflows every 256 x 288 cycles (58.07 times),
  // timer 2 every 256 x 1152 (14.52 times); the first count starts at a frame.
  const double cycles = 60.0 * 313 * 228;
  EXPECT_NEAR(PrintedCount(printed, "T1"), cycles / (256 * 288), 1.0) << printed;
  EXPECT_NEAR(PrintedCount(printed, "T2"), cycles / (256 * 1152), 1.0) << "through interrupts\n" << printed;
}

// Images whose header sits at 4000h carry code for page 0 (and page 2): the
// cartridge sees its own pages when it selects its slot there.
TEST(HardwareProbe, CartridgesLaidOutFromAddressZeroStart) {
  EXPECT_EQ(RunProbe("low_cartridge_32k.bin", "", 200), "PAGE 0 OK\n");
  EXPECT_EQ(RunProbe("low_cartridge_48k.bin", "", 200), "PAGE 0 OK\nPAGE 2 OK\n");
}

// The MSX model meets a TMS9918: R#15 selects nothing (the status port reads
// S#0), "register 15" is R#7, and palette writes change no colour. MSX2 and
// MSX2+ meet the V9938 and V9958 as before.
TEST(HardwareProbe, ProgramsTellTheVideoChipOfEachModel) {
  const struct {
    const char* model;
    const char* printed;
    uint8_t border[3];
  } cases[] = {
      {"-msx1", "S1 1F\n", {0x20, 0x20, 0xE0}},   // S#0: no flag up, fifth sprite 31; default colour 4
      {"-msx2", "S1 00\n", {0xFF, 0xFF, 0xFF}},   // V9938; colour 6 as written
      {"-msx2+", "S1 04\n", {0xFF, 0xFF, 0xFF}},  // V9958
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("vdp-probe-" + std::to_string(getpid()) + ".png")).string();
    EXPECT_EQ(RunProbe("vdp_probe.bin", std::string(c.model) + " --screenshot " + shot, 200), c.printed);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPngRgb(shot.c_str(), rgb, width, height, &error)) << error;
    std::filesystem::remove(shot);
    // The host's pixel format keeps the top five or six bits of each component.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rgb[i] & 0xE0, c.border[i] & 0xE0) << "border component " << i;
  }
}

// The times the clock probe printed, as seconds of the day.
std::vector<int> PrintedTimes(const std::string& printed) {
  std::vector<int> times;
  std::istringstream lines(printed);
  std::string line;
  int hours, minutes, seconds;
  while (std::getline(lines, line))
    if (std::sscanf(line.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) == 3)
      times.push_back(hours * 3600 + minutes * 60 + seconds);
  return times;
}

// The clock starts at --time and counts emulated time: the probe reads it six
// times, 60 frames apart (C-BIOS runs at 50 Hz: 60 x 313 x 228 cycles, 1.196
// seconds), and two runs from the same start read the same times.
TEST(HardwareProbe, TheClockRunsInEmulatedTime) {
  const std::string options = "--time 2026-06-01T12:34:56";
  const std::string printed = RunProbe("clock_probe.bin", options, 500);
  const std::vector<int> times = PrintedTimes(printed);
  ASSERT_EQ(times.size(), 6u) << printed;
  const int start = 12 * 3600 + 34 * 60 + 56;
  EXPECT_GE(times[0], start) << printed;
  EXPECT_LE(times[0], start + 10) << "the probe starts a few seconds after the BIOS\n" << printed;
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << printed;
  EXPECT_NEAR(times[5] - times[0], 5 * 1.196, 1.0) << printed;
  EXPECT_EQ(RunProbe("clock_probe.bin", options, 500), printed) << "the same start, the same times";

  // Without --time the clock starts at the host's local time.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ASSERT_TRUE(localtime_r(&now, &local));
  const std::vector<int> hostTimes = PrintedTimes(RunProbe("clock_probe.bin", "", 500));
  ASSERT_EQ(hostTimes.size(), 6u);
  const int hostNow = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const int ahead = ((hostTimes[0] - hostNow) % 86400 + 86400) % 86400;
  EXPECT_LT(ahead, 60) << "read " << hostTimes[0] << ", host " << hostNow;
}

}  // namespace
