// The FM chips end to end: a test cartridge programs a pure sine on the OPLL
// and on MSX-AUDIO through their ports, and the headless runner's WAV capture
// must carry the one that its option switches on, at the chip's frequency.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/signal.h"

namespace fs = std::filesystem;

namespace {

constexpr int Rate = 22000;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The left channel of a 16-bit stereo WAV file (empty when it is not one).
std::vector<int16_t> LeftChannel(const fs::path& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  std::vector<int16_t> left;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return left;
  for (size_t at = 44; at + 4 <= b.size(); at += 4) left.push_back(static_cast<int16_t>(b[at] | b[at + 1] << 8));
  return left;
}

// Frequency over the last second; 0 when there is no tone.
double MeasuredFrequency(const std::vector<int16_t>& samples) { return ToneFrequency(samples, Rate, 1.0, 200); }

class FmCapture : public testing::Test {
 protected:
  void SetUp() override { folder = CopyOfRunFolder("vexa-fm-capture"); }
  void TearDown() override { fs::remove_all(folder); }

  void Cartridge(int opllFnumber, int opllBlock, int audioFnumber, int audioBlock) {
    std::vector<uint8_t> rom = ReadBytes(fs::path(VEXA_Z80_DIR) / "fm_tone_fixture.bin");
    ASSERT_EQ(rom.size(), 8192u);
    rom[0x10] = opllFnumber & 0xFF, rom[0x11] = static_cast<uint8_t>(opllFnumber >> 8);
    rom[0x12] = static_cast<uint8_t>(opllBlock);
    rom[0x13] = audioFnumber & 0xFF, rom[0x14] = static_cast<uint8_t>(audioFnumber >> 8);
    rom[0x15] = static_cast<uint8_t>(audioBlock);
    std::ofstream(fs::path(folder) / "fm.rom", std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
  }
  std::vector<int16_t> Run(const std::string& options) {
    const CommandResult run =
        RunCommand(HeadlessProgram() + " --frames 150 --wav fm.wav " + options + " fm.rom", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    return LeftChannel(fs::path(folder) / "fm.wav");
  }

  std::string folder;
};

TEST_F(FmCapture, EachChipIsHeardAtItsFrequencyUnderItsOption) {
  const struct {
    const char* option;
    int opllF, opllBlock, audioF, audioBlock;
    double want;
  } cases[] = {
      {"-msxmusic", 288, 4, 580, 5, 288 * 49716.0 * 16 / (1 << 19)},
      {"-msxmusic", 400, 5, 580, 5, 400 * 49716.0 * 32 / (1 << 19)},
      {"-msxaudio", 288, 4, 580, 5, 580 * 49716.0 * 32 / (1 << 20)},
      {"-msxaudio", 288, 4, 700, 3, 700 * 49716.0 * 8 / (1 << 20)},
  };
  for (const auto& c : cases) {
    Cartridge(c.opllF, c.opllBlock, c.audioF, c.audioBlock);
    EXPECT_NEAR(MeasuredFrequency(Run(c.option)), c.want, c.want * 0.005) << c.option;
  }
}

TEST_F(FmCapture, WithoutTheirOptionsTheFmChipsAreNotHeard) {
  Cartridge(288, 4, 580, 5);
  EXPECT_EQ(MeasuredFrequency(Run("")), 0.0);
}

// The music fixture plays notes, rhythm and ADPCM on both chips and leaves
// them silent; its capture must stay the same to the bit (the chips skip
// silent channels, and that must never change what is heard). The hashes
// were first recorded with every channel computed on every sample, with
// sound rendered in emulated time, and renewed for the MSX's M1 waits (the
// same notes, each write a few cycles later, against a capture with the
// waits off).
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3u;
  return hash;
}

TEST_F(FmCapture, MusicFixtureCaptureIsUnchanged) {
  fs::copy(fs::path(VEXA_Z80_DIR) / "fm_music_fixture.bin", fs::path(folder) / "music.rom");
  const struct {
    const char* options;
    uint64_t hash;
  } cases[] = {
      {"", 0xAA484105C64823B4u},
      {"-stereo", 0x736744390F4D4605u},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(
        HeadlessProgram() + " --frames 640 -msxmusic -msxaudio " + c.options + " --wav music.wav music.rom", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> wav = ReadBytes(fs::path(folder) / "music.wav");
    // With the M1 waits C-BIOS switches the VDP to 50 Hz one frame later:
    // 640 frames hold one 262-line frame more and one 313-line frame less.
    EXPECT_EQ(wav.size(), 1120200u) << c.options;
    EXPECT_EQ(Fnv1a(wav), c.hash) << c.options;
  }
}

}  // namespace
