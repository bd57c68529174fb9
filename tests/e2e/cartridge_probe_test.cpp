// Probe cartridges of our own find the sound cartridges and the mouse the way
// published software does and print what they find through the printer port.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/signal.h"
#include "support/wav_file.h"

namespace fs = std::filesystem;

namespace {

struct ProbeRun {
  std::string printed;  // from the cartridge's start to the end of the run
  std::string output;
};

ProbeRun RunProbe(const std::string& folder, const std::string& program, const std::string& options, int frames) {
  const std::string image = std::string(VEXA_Z80_DIR) + "/" + program;
  const CommandResult run = RunCommand(
      HeadlessProgram() + " --frames " + std::to_string(frames) + " " + options + " '" + image + "'", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string start = "RUNNING ROM CODE...\n";
  const size_t from = run.output.find(start);
  const size_t to = run.output.find("EXITED at PC");
  if (from == std::string::npos || to == std::string::npos || to < from) return {run.output, run.output};
  return {run.output.substr(from + start.size(), to - from - start.size()), run.output};
}

class CartridgeProbe : public testing::Test {
 protected:
  void SetUp() override { folder = CopyOfRunFolder("vexa-cartridge-probe"); }
  void TearDown() override { fs::remove_all(folder); }
  std::string folder;
};

// A player's search: the SCC cartridge of -scc is found in slot 2 by its
// wave memory, and the tone it is given plays.
TEST_F(CartridgeProbe, SccPlayerFindsTheSccCartridgeAndPlays) {
  EXPECT_EQ(RunProbe(folder, "scc_probe.bin", "", 300).printed, "SCC NONE\n");
  const ProbeRun run = RunProbe(folder, "scc_probe.bin", "-scc --wav scc.wav", 300);
  EXPECT_EQ(run.printed, "SCC SLOT 02\n") << run.output;
  const StereoSamples wav = ReadWavFrames(fs::path(folder) / "scc.wav");
  const double want = 3579545.0 / (32 * 254);
  EXPECT_NEAR(ToneFrequency(wav.left, 22000, 1.0), want, want * 0.005);
  // Slot B taken: refused with a message, and the player finds nothing.
  fs::copy(fs::path(VEXA_Z80_DIR) / "scc_probe.bin", fs::path(folder) / "other.rom");
  const CommandResult taken = RunCommand(
      HeadlessProgram() + " --frames 300 -scc '" + std::string(VEXA_Z80_DIR) + "/scc_probe.bin' other.rom", folder);
  EXPECT_NE(taken.output.find("  Cartridge B: holds an image, no room for the SCC cartridge\n"), std::string::npos)
      << taken.output;
}

// The FM-PAC's SRAM keeps the probe's count across runs, in PAC.SRM.
TEST_F(CartridgeProbe, FmPacSramIsKeptAcrossRuns) {
  for (const char* count : {"PAC 00\n", "PAC 01\n"}) {
    const ProbeRun run = RunProbe(folder, "pac_counter.bin", "-fmpac", 300);
    EXPECT_EQ(run.printed, count) << run.output;
    EXPECT_NE(run.output.find("Writing PAC.SRM...OK\n"), std::string::npos) << run.output;
  }
  std::ifstream in(fs::path(folder) / "PAC.SRM", std::ios::binary);
  const std::vector<char> saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(saved[0], 0x01);
  // No free slot: refused with a message, and the FM BIOS stays in slot 3-3.
  const ProbeRun full = RunProbe(folder, "pac_counter.bin", "-scc -fmpac", 100);
  EXPECT_NE(full.output.find("  Both cartridge slots hold an image, no room for the FM-PAC\n"
                             "  FMPAC.ROM in slot 3-3 instead\n"),
            std::string::npos)
      << full.output;
}

// A scripted movement reaches the probe as the mouse's bytes: the negated
// movement, then the buttons while they are held.
TEST_F(CartridgeProbe, MouseProbePrintsTheScriptedMovement) {
  const ProbeRun run = RunProbe(folder, "mouse_probe.bin", "-mouse A --mouse 400:5:-3:1 --mouse 420:0:0:0", 440);
  EXPECT_EQ(run.printed.substr(0, 13), "X FB Y 03 B 2") << run.output;
  EXPECT_NE(run.printed.find("X 00 Y 00 B 2\n"), std::string::npos) << run.printed;  // the button still held
  // Once a frame from 400 to about 420; after the release nothing moves and
  // nothing is held.
  const long lines = std::count(run.printed.begin(), run.printed.end(), '\n');
  EXPECT_GE(lines, 19) << run.printed;
  EXPECT_LE(lines, 21) << run.printed;
}

}  // namespace
