// The sound capture of the headless runner, end to end: a test cartridge
// holds a PSG tone and an SCC square wave, and the WAV file must show them at
// the frequencies the chips' periods give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/config.h"
#include "sound/sound.h"
#include "support/host.h"
#include "support/run.h"
#include "support/signal.h"
#include "video/vdp.h"
#include "wav_capture.h"

namespace fs = std::filesystem;

namespace {

constexpr double Clock = 3579545.0;
constexpr int Rate = 22000;

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> left, right;
};

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

Wav ReadWav(const fs::path& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  Wav wav;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || std::string(b.begin() + 36, b.begin() + 40) != "data")
    return wav;
  wav.channels = static_cast<int>(Le(b, 22, 2));
  wav.rate = static_cast<int>(Le(b, 24, 4));
  wav.bits = static_cast<int>(Le(b, 34, 2));
  const uint32_t dataBytes = Le(b, 40, 4);
  EXPECT_EQ(Le(b, 4, 4), 36 + dataBytes);
  EXPECT_EQ(b.size(), 44 + dataBytes);
  for (size_t at = 44; at + 4 <= b.size(); at += 4) {
    wav.left.push_back(static_cast<int16_t>(Le(b, at, 2)));
    wav.right.push_back(static_cast<int16_t>(Le(b, at + 2, 2)));
  }
  return wav;
}

// Frequency of a square-ish signal over its last `seconds`.
double MeasuredFrequency(const std::vector<int16_t>& samples, double seconds = 1.0) {
  return ToneFrequency(samples, Rate, seconds);
}

class Capture : public testing::Test {
 protected:
  void SetUp() override { folder = CopyOfRunFolder("vexa-capture"); }
  void TearDown() override { fs::remove_all(folder); }

  // A copy of the tone cartridge with the given settings.
  void Cartridge(int psgPeriod, int sccPeriod, int psgVolume, int sccVolume) {
    std::vector<uint8_t> rom = ReadBytes(fs::path(VEXA_Z80_DIR) / "tone_fixture.bin");
    ASSERT_EQ(rom.size(), 8192u);
    rom[0x10] = psgPeriod & 0xFF, rom[0x11] = static_cast<uint8_t>(psgPeriod >> 8);
    rom[0x12] = sccPeriod & 0xFF, rom[0x13] = static_cast<uint8_t>(sccPeriod >> 8);
    rom[0x14] = static_cast<uint8_t>(psgVolume), rom[0x15] = static_cast<uint8_t>(sccVolume);
    std::ofstream(fs::path(folder) / "tone.rom", std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
  }
  // C-BIOS shows its logo for about 2.3 seconds (140 frames) before it starts
  // the cartridge; 300 frames leave more than the measured last second.
  Wav Run(const std::string& options, const char* wavName = "out.wav", int frames = 300) {
    const CommandResult run = RunCommand(
        HeadlessProgram() + " --frames " + std::to_string(frames) + " --wav " + wavName + " " + options + " tone.rom",
        folder);
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadWav(fs::path(folder) / wavName);
  }
  static bool Silent(const Wav& wav) {
    for (size_t i = 0; i < wav.left.size(); ++i)
      if (wav.left[i] || wav.right[i]) return false;
    return true;
  }

  std::string folder;
};

TEST_F(Capture, WavFormatAndLengthFollowTheFrames) {
  Cartridge(100, 100, 15, 15);
  const Wav wav = Run("", "out.wav", 120);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, Rate);
  EXPECT_EQ(wav.bits, 16);
  // C-BIOS sets PAL timing within its first frames: from then on a frame is
  // 313 lines of 228 cycles, 438.6 samples, the fraction carried over.
  const Wav longer = Run("", "longer.wav", 170);
  EXPECT_NEAR(static_cast<double>(longer.left.size() - wav.left.size()), 50.0 * Rate * 71364 / Clock, 1.0);
}

TEST_F(Capture, SameRunSameFile) {
  Cartridge(123, 456, 12, 9);
  Run("", "first.wav");
  Run("", "second.wav");
  const auto first = ReadBytes(fs::path(folder) / "first.wav");
  EXPECT_GT(first.size(), 44u);
  EXPECT_EQ(first, ReadBytes(fs::path(folder) / "second.wav"));
}

TEST_F(Capture, PsgAndSccTonesAtTheirFrequencies) {
  const struct { int psgPeriod, sccPeriod; } cases[] = {{100, 0}, {254, 0}, {0, 100}, {0, 300}};
  for (const auto& c : cases) {
    const bool psg = c.psgPeriod != 0;
    Cartridge(psg ? c.psgPeriod : 1, psg ? 1 : c.sccPeriod, psg ? 15 : 0, psg ? 0 : 15);
    const Wav wav = Run("");
    const double want = psg ? Clock / (32.0 * c.psgPeriod) : Clock / (32.0 * (c.sccPeriod + 1));
    EXPECT_NEAR(MeasuredFrequency(wav.left), want, want * 0.005 + 1) << c.psgPeriod << " " << c.sccPeriod;
    EXPECT_EQ(wav.left, wav.right);  // mono
  }
}

TEST_F(Capture, StereoPutsThePsgRightOnly) {
  Cartridge(100, 300, 15, 15);
  const Wav wav = Run("-stereo");
  const double scc = Clock / (32.0 * 301), psg = Clock / (32.0 * 100);
  EXPECT_NEAR(MeasuredFrequency(wav.left), scc, scc * 0.005 + 1);
  std::vector<int16_t> difference(wav.right.size());
  for (size_t i = 0; i < difference.size(); ++i) difference[i] = static_cast<int16_t>(wav.right[i] - wav.left[i]);
  EXPECT_NEAR(MeasuredFrequency(difference), psg, psg * 0.005 + 1);
}

// The real program with SDL's disk audio driver: what the device received
// must show the same tone, at the same levels, as the headless capture.
TEST_F(Capture, RealAudioDeviceMatchesTheCapture) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  Cartridge(100, 300, 15, 15);
  const Wav capture = Run("");
  ASSERT_FALSE(Silent(capture));
  const CommandResult run = RunCommand(
      "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=device.raw SDL_DISKAUDIODELAY=20 "
      "timeout --preserve-status -s INT 5 " +
          BuiltProgram("vexa") + " tone.rom",
      folder);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::vector<uint8_t> raw = ReadBytes(fs::path(folder) / "device.raw");
  ASSERT_GE(raw.size(), 4u * Rate) << run.output;
  std::vector<int16_t> left, right;
  for (size_t at = 0; at + 4 <= raw.size(); at += 4) {
    left.push_back(static_cast<int16_t>(raw[at] | raw[at + 1] << 8));
    right.push_back(static_cast<int16_t>(raw[at + 2] | raw[at + 3] << 8));
  }
  EXPECT_EQ(left, right);
  // The program runs in real time on a shared machine: compare the last half
  // second, which is well past the C-BIOS logo even when it runs behind.
  EXPECT_NEAR(MeasuredFrequency(left, 0.5), MeasuredFrequency(capture.left, 0.5), 4.0);
  auto range = [](const std::vector<int16_t>& samples) {
    const std::vector<int16_t> last(samples.end() - Rate / 2, samples.end());
    return std::make_pair(*std::min_element(last.begin(), last.end()), *std::max_element(last.begin(), last.end()));
  };
  EXPECT_EQ(range(left), range(capture.left));
}

TEST_F(Capture, UnwritableFileIsRefusedBeforeTheRun) {
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames 5 --wav no/such/folder/x.wav", folder);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("cannot write the sound capture 'no/such/folder/x.wav'"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("RUNNING"), std::string::npos);
  const CommandResult missing = RunCommand(HeadlessProgram() + " --wav", folder);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("--wav needs a file name"), std::string::npos) << missing.output;
}

}  // namespace
