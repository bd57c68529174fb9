// Probe cartridges of our own look at the machine the way published software
// does and print what they find through the printer port.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
