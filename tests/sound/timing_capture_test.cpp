// Sound in step with the machine, end to end: test cartridges write the
// chips many times a frame with interrupts off, and what the headless
// capture and the real program's audio device (SDL's disk driver) received
// must show every write at its own moment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/signal.h"
#include "support/wav_file.h"

namespace fs = std::filesystem;

namespace {

constexpr double Clock = 3579545.0;
constexpr int Rate = 22000;

// Square-wave periods of the test cartridges in T-states, by their count:
// the instructions' own cycles plus the MSX's wait in each M1 cycle (the PSG
// loop has 11 + 8 x count of them, the SCC loop 141 + 8 x count).
double PsgDacPeriod(int count, bool msx = true) { return 173 + 52.0 * (count - 1) + (msx ? 11 + 8.0 * count : 0); }
double SccWavePeriod(int count) { return 1534 + 52.0 * (count - 1) + 141 + 8.0 * count; }

class SoundTiming : public testing::Test {
 protected:
  void SetUp() override { folder = CopyOfRunFolder("vexa-sound-timing"); }
  void TearDown() override { fs::remove_all(folder); }

  // A copy of a test cartridge with its 16-bit count at 0x4010.
  void Cartridge(const char* fixture, int count) {
    std::ifstream in(fs::path(VEXA_Z80_DIR) / fixture, std::ios::binary);
    std::vector<char> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(rom.size(), 8192u) << fixture;
    rom[0x10] = static_cast<char>(count & 0xFF);
    rom[0x11] = static_cast<char>(count >> 8);
    std::ofstream(fs::path(folder) / "test.rom", std::ios::binary)
        .write(rom.data(), static_cast<std::streamsize>(8192));
  }
  // C-BIOS starts the cartridge after about 2.8 s; 300 frames leave the last
  // 3 seconds.
  StereoSamples Capture(const std::string& options = "", int frames = 300) {
    const CommandResult run = RunCommand(
        HeadlessProgram() + " --frames " + std::to_string(frames) + " --wav out.wav " + options + " test.rom", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadWavFrames(fs::path(folder) / "out.wav");
  }
  // The real program for `seconds` of wall time, its sound on SDL's disk
  // driver, which asks for a buffer and then sleeps `delayMs`. The device
  // paces the machine, so the length of the sound follows the device.
  StereoSamples Device(int delayMs, int seconds) {
    const CommandResult run = RunCommand(
        "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=device.raw "
        "SDL_DISKAUDIODELAY=" +
            std::to_string(delayMs) + " timeout --preserve-status -s INT " + std::to_string(seconds) + " " +
            std::string(VEXA_BUILD_DIR) + "/vexa test.rom",
        folder);
    EXPECT_EQ(run.status, 0) << run.output;
    StereoSamples samples = ReadStereoFrames(fs::path(folder) / "device.raw");
    // The last buffers may be cut by the quit.
    const size_t keep = samples.left.size() > Rate / 4 ? samples.left.size() - Rate / 4 : 0;
    samples.left.resize(keep);
    samples.right.resize(keep);
    return samples;
  }

  std::string folder;
};

// The PSG as a DAC: the level register alone, rewritten every few hundred or
// thousand T-states, makes the square wave's pitch (the per-frame rendering
// of old made an 857 Hz wave a 21 Hz rumble).
class PsgDac : public SoundTiming, public testing::WithParamInterface<int> {};

TEST_P(PsgDac, CaptureHasThePitchOfTheWrites) {
  Cartridge("psg_dac_fixture.bin", GetParam());
  const StereoSamples wav = Capture();
  const double want = Clock / PsgDacPeriod(GetParam());
  EXPECT_NEAR(ToneFrequency(wav.left, Rate, 1.0), want, want * 0.003);
}

// -z80 plain: the instructions' own cycles, as a Z80 without the wait.
TEST_P(PsgDac, PlainZ80TimingHasThePitchOfTheCyclesAlone) {
  Cartridge("psg_dac_fixture.bin", GetParam());
  const StereoSamples wav = Capture("-z80 plain");
  const double want = Clock / PsgDacPeriod(GetParam(), false);
  EXPECT_NEAR(ToneFrequency(wav.left, Rate, 1.0), want, want * 0.003);
}

TEST_P(PsgDac, AudioDeviceHasThePitchOfTheWrites) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  Cartridge("psg_dac_fixture.bin", GetParam());
  // The driver asks for a 512-frame buffer (23 ms) every 10 ms or so.
  const StereoSamples device = Device(10, 4);
  ASSERT_GT(device.left.size(), 4u * Rate);
  const double want = Clock / PsgDacPeriod(GetParam());
  EXPECT_NEAR(ToneFrequency(device.left, Rate, 1.0), want, want * 0.005);
}

// About 177, 744 and 2441 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, PsgDac, testing::Values(342, 78, 20));

// A long run paced by a device that plays at about real time: every rising
// edge of the wave lies where emulated time puts it, to within the one
// sample that rounding gives, so there is no gap (a starved device would
// insert held frames) and no drift.
TEST_F(SoundTiming, PacedRunOnTheDeviceHasNoGapAndNoDrift) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  const int count = 78;
  Cartridge("psg_dac_fixture.bin", count);
  const StereoSamples device = Device(20, 8);
  std::vector<size_t> edges;
  for (size_t i = 1; i < device.left.size(); ++i)
    if (device.left[i - 1] == 0 && device.left[i] == 4080) edges.push_back(i);
  ASSERT_FALSE(edges.empty());
  const double span = static_cast<double>(edges.back() - edges.front()) / Rate;
  ASSERT_GT(span, 4.0) << "seconds of the wave on the device";
  const double period = PsgDacPeriod(count) * Rate / Clock;  // in samples
  double worst = 0;
  size_t worstEdge = 0;
  for (size_t k = 0; k < edges.size(); ++k) {
    const double off = std::fabs(static_cast<double>(edges[k] - edges.front()) - static_cast<double>(k) * period);
    if (off > worst) worst = off, worstEdge = k;
  }
  EXPECT_LE(worst, 1.0) << "edge " << worstEdge << " of " << edges.size() << " is " << worst << " samples off";
}

// SCC waveform rewrites while the channel plays are heard at their moment:
// the whole waveform rewritten between +127 and -128 makes a square wave.
TEST_F(SoundTiming, SccWaveformRewritesAreHeard) {
  for (int count : {40, 400}) {
    Cartridge("scc_wave_fixture.bin", count);
    const StereoSamples wav = Capture();
    const double want = Clock / SccWavePeriod(count);
    EXPECT_NEAR(ToneFrequency(wav.left, Rate, 1.0), want, want * 0.005) << count;
  }
}

// The note bursts of a channel: first and last sample of each stretch of
// sound, gaps shorter than `gap` samples bridged.
std::vector<std::pair<size_t, size_t>> Bursts(const std::vector<int16_t>& samples, size_t from, int gap = 15) {
  std::vector<std::pair<size_t, size_t>> bursts;
  for (size_t i = from; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= 300) continue;
    if (!bursts.empty() && i - bursts.back().second < static_cast<size_t>(gap))
      bursts.back().second = i;
    else
      bursts.emplace_back(i, i);
  }
  return bursts;
}

// Two FM key-ons 9 ms apart, both within one frame, each 7 ms long at its own
// F-number: both notes are heard, at their moments and pitches.
TEST_F(SoundTiming, TwoFmKeyOnsWithinOneFrameAreBothHeard) {
  const int first = 288, second = 432;
  Cartridge("fm_keyons_fixture.bin", first);
  const StereoSamples wav = Capture("-msxmusic");
  ASSERT_GT(wav.left.size(), 3u * Rate);
  const auto bursts = Bursts(wav.left, wav.left.size() - 2 * Rate);
  ASSERT_GE(bursts.size(), 10u);
  // Line up on a pair: the first note follows 40 ms of silence.
  size_t at = 1;
  while (at < bursts.size() && bursts[at].first - bursts[at - 1].second < 0.030 * Rate) ++at;
  ASSERT_LT(at + 3, bursts.size());
  auto pitch = [&](const std::pair<size_t, size_t>& b) {
    const std::vector<int16_t> note(wav.left.begin() + static_cast<long>(b.first),
                                    wav.left.begin() + static_cast<long>(b.second));
    return ToneFrequency(note, Rate, 0, 200);
  };
  const double want = first * 49716.0 * 16 / (1 << 19);
  for (size_t pair = at; pair + 1 < bursts.size(); pair += 2) {
    const auto& one = bursts[pair];
    const auto& two = bursts[pair + 1];
    EXPECT_NEAR(static_cast<double>(two.first - one.first) / Rate, 0.009, 0.0005) << "pair at sample " << one.first;
    EXPECT_NEAR(static_cast<double>(one.second - one.first) / Rate, 0.007, 0.0005);
    EXPECT_NEAR(static_cast<double>(two.second - two.first) / Rate, 0.007, 0.0005);
    EXPECT_NEAR(pitch(one), want, want * 0.05);
    EXPECT_NEAR(pitch(two), want * second / first, want * second / first * 0.05);
  }
}

}  // namespace
