// Who listens changes nothing the machine holds, and a capture holds the
// whole run: end to end through the headless runner, with test cartridges
// that hold tones on each chip across the save points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/wav_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t Clock = 3579545;
constexpr uint64_t Rate = 22000;
const std::string FixedTime = " --time 2026-12-22T10:00:00 ";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint64_t Le(const std::vector<uint8_t>& b, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<size_t>(i)];
  return value;
}

// The sound clock as a state file's CLCK part holds it: the cycles before
// the slice that runs on, and where the next sample falls.
struct SoundClockPart {
  bool found = false;
  uint64_t sliceStart = 0, nextSample = 0, fraction = 0;
};

SoundClockPart ClockOf(const fs::path& stateFile) {
  const std::vector<uint8_t> b = ReadBytes(stateFile);
  SoundClockPart clock;
  const std::string tag = "CLCK";
  for (size_t at = b.size() >= 30 ? b.size() - 30 : 0; at > 0; --at) {
    if (std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)) !=
        tag)
      continue;
    // tag, version (16 bits), length (32 bits), then the fields
    clock.found = true;
    clock.sliceStart = Le(b, at + 10, 8);
    clock.nextSample = Le(b, at + 18, 8);
    clock.fraction = Le(b, at + 26, 4);
    break;
  }
  return clock;
}

// "--frames N", built by appending (GCC 12 warns wrongly of an overlap in
// a literal put before a short number's string).
std::string FramesOption(long frames) {
  std::string option = "--frames ";
  option += std::to_string(frames);
  return option;
}

double Loudness(const StereoSamples& samples) {
  double sum = 0;
  for (int16_t v : samples.left) sum += static_cast<double>(v) * v;
  return samples.left.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.left.size()));
}

class Listener : public testing::Test {
 protected:
  void SetUp() override {
    folder =
        CopyOfRunFolder(std::string("vexa-listener-") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(folder); }

  CommandResult Run(const std::string& arguments) {
    return RunCommand(HeadlessProgram() + FixedTime + arguments, folder);
  }
  fs::path At(const std::string& name) const { return fs::path(folder) / name; }
  // A test cartridge from the Z80 folder, with `settings` over the bytes
  // from 0x4010 on (the tone cartridges' periods and levels).
  void Cartridge(const char* program, const std::vector<uint8_t>& settings) {
    std::vector<uint8_t> rom = ReadBytes(fs::path(VEXA_Z80_DIR) / program);
    ASSERT_GE(rom.size(), 0x10 + settings.size()) << program;
    std::copy(settings.begin(), settings.end(), rom.begin() + 0x10);
    WriteBytes(At("case.rom"), rom);
  }

  std::string folder;
};

// A state saved by a run that nobody listens to is the state a run with a
// capture saves, byte for byte, and resumed with a capture it goes on with
// the straight run's sound, sample for sample, for every chip holding a tone
// across save points at different places in its waves.
TEST_F(Listener, AStateSavedWithoutSoundResumesWithTheSoundOfAStraightRun) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<uint8_t> settings;
    const char* options;
    long save;
  };
  // The tone cartridge: PSG period, SCC period (16 bits each), PSG and SCC level.
  const Case cases[] = {
      {"PSG tone", "tone_fixture.bin", {100, 0, 1, 0, 15, 0}, "", 250},
      {"PSG tone, another save point", "tone_fixture.bin", {0x2D, 1, 1, 0, 12, 0}, "", 283},
      {"SCC wave", "tone_fixture.bin", {1, 0, 0x2C, 1, 0, 15}, "", 250},
      {"SCC wave, another save point", "tone_fixture.bin", {1, 0, 77, 0, 0, 15}, "", 317},
      {"OPLL tone", "fm_tone_fixture.bin", {}, "-msxmusic", 250},
      {"OPLL tone, another save point", "fm_tone_fixture.bin", {0x90, 1, 5}, "-msxmusic", 283},
      {"MSX-AUDIO tone", "fm_tone_fixture.bin", {}, "-msxaudio", 250},
      {"MSX-AUDIO tone, another save point", "fm_tone_fixture.bin", {0x20, 1, 4, 0xBC, 2, 3}, "-msxaudio", 317},
      {"MSX-AUDIO ADPCM", "adpcm_loop.bin", {}, "-msxaudio", 250},
  };
  constexpr long After = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cartridge(c.program, c.settings);
    const std::string options = std::string(" -state none ") + c.options + " case.rom";
    ASSERT_EQ(Run(FramesOption(c.save + After) + " --wav straight.wav" + options).status, 0);
    ASSERT_EQ(
        Run(FramesOption(c.save) + " --save-state heard.sta --dump-state heard.txt --wav heard.wav" + options).status,
        0);
    ASSERT_EQ(Run(FramesOption(c.save) + " --save-state quiet.sta --dump-state quiet.txt" + options).status, 0);
    EXPECT_TRUE(ReadBytes(At("quiet.sta")) == ReadBytes(At("heard.sta")));
    EXPECT_TRUE(ReadBytes(At("quiet.txt")) == ReadBytes(At("heard.txt")));

    const CommandResult resumed =
        Run(FramesOption(After) + " --wav resumed.wav -state quiet.sta " + c.options + " case.rom");
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    ASSERT_NE(resumed.output.find("Loading state from quiet.sta...OK"), std::string::npos) << resumed.output;
    const StereoSamples straight = ReadWavFrames(At("straight.wav"));
    const size_t saved = ReadWavFrames(At("heard.wav")).left.size();
    ASSERT_LT(saved, straight.left.size());
    StereoSamples tail;
    tail.left.assign(straight.left.begin() + static_cast<std::ptrdiff_t>(saved), straight.left.end());
    tail.right.assign(straight.right.begin() + static_cast<std::ptrdiff_t>(saved), straight.right.end());
    const StereoSamples after = ReadWavFrames(At("resumed.wav"));
    ASSERT_EQ(after.left.size(), tail.left.size());
    size_t differ = 0;
    for (size_t i = 0; i < tail.left.size(); ++i)
      differ += after.left[i] != tail.left[i] || after.right[i] != tail.right[i];
    EXPECT_EQ(differ, 0u) << "of " << tail.left.size() << " samples";
    EXPECT_GT(Loudness(tail), 100.0) << "the chip holds no tone across the save point";
  }
}

// However a run ends (its frames done, the quit buttons, a stop signal), its
// capture holds the samples of its whole emulated time: every one the sound
// clock passed, which are those before the run's last cycle (the last
// instruction may run a few cycles past the slice), and the state saved at
// the end starts where the capture stops.
TEST_F(Listener, TheCaptureHoldsTheWholeRun) {
  Cartridge("tone_fixture.bin", {100, 0, 0x2C, 1, 15, 15});
  const struct {
    const char* name;
    const char* how;  // the run's own options; empty: stopped by SIGINT
  } cases[] = {
      {"frames done", "--frames 400"},
      {"frames done, a short run", "--frames 37"},
      {"R+SELECT", "--frames 1000 --press 333:R+SELECT:5"},
      {"SIGINT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(At("end.sta"));
    fs::remove(At("end.wav"));
    const std::string run = HeadlessProgram() + FixedTime + " --save-state end.sta --wav end.wav -state none ";
    if (*c.how) {
      const CommandResult result = RunCommand(run + c.how + " case.rom", folder);
      ASSERT_EQ(result.status, 0) << result.output;
    } else {
      // Signalled once the machine runs, as a user's Ctrl+C.
      const std::string script = run +
                                 "case.rom >out.txt 2>&1 &\n"
                                 "pid=$!\n"
                                 "i=0\n"
                                 "while [ $i -lt 100 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do sleep 0.1; "
                                 "i=$((i+1)); done\n"
                                 "kill -INT $pid\n"
                                 "(sleep 20; kill -KILL $pid) >/dev/null 2>&1 &\n"
                                 "watchdog=$!\n"
                                 "wait $pid\n"
                                 "echo \"exit status $?\"\n"
                                 "kill $watchdog 2>/dev/null\n";
      std::ofstream(At("stop.sh")) << script;
      const CommandResult result = RunCommand("sh stop.sh", folder);
      ASSERT_NE(result.output.find("exit status 0"), std::string::npos) << result.output;
    }
    const SoundClockPart clock = ClockOf(At("end.sta"));
    ASSERT_TRUE(clock.found);
    const uint64_t samples = ReadWavFrames(At("end.wav")).left.size();
    ASSERT_GT(samples, 0u);
    // The next sample falls on sample x clock / rate cycles.
    EXPECT_EQ(clock.nextSample * Rate + clock.fraction, samples * Clock) << "the capture ends where the clock stands";
    const uint64_t beforeSlice = (clock.sliceStart * Rate + Clock - 1) / Clock;
    const uint64_t beforeOverrun = ((clock.sliceStart + 23) * Rate + Clock - 1) / Clock;
    EXPECT_GE(samples, beforeSlice);
    EXPECT_LE(samples, beforeOverrun);
  }
}

}  // namespace
