// The mixer, the audio device opening and the bus entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/config.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound.h"
#include "sound/sound_ring.h"
#include "support/host.h"
#include "support/state_stream.h"

namespace {

// A host whose audio device grants what a test sets, and whose audio lock is
// a real mutex, the way SDL holds one around its callback (the sound code no
// longer takes it).
struct FakeDevice {
  int grantedRate = 0;
  int grantedSamples = 0;
  int requestedRate = 0;
  int requestedSamples = 0;
  int pause = -1;
  AudioCallbackFunction callback = nullptr;
  std::mutex lock;
} device;

int OpenNothing() { return 1; }
void Nothing() {}
uint16_t Grey(uint8_t r, uint8_t, uint8_t) { return r; }
int OpenAudio(int rate, int* samples, AudioCallbackFunction callback) {
  device.requestedRate = rate;
  device.requestedSamples = *samples;
  device.callback = callback;
  if (device.grantedRate) *samples = device.grantedSamples;
  return device.grantedRate;
}
void PauseAudio(int pause) { device.pause = pause; }
void Lock() { device.lock.lock(); }
void Unlock() { device.lock.unlock(); }
const HostInterface fakeHost = {OpenNothing, Nothing,    Nothing, Nothing, Grey,
                                OpenAudio,   PauseAudio, Lock,    Unlock,  Nothing};

struct Frame {
  int16_t left, right;
};

// A capture that listens but leaves the ring to the test.
void KeepInTheRing() {}

// One processor slice of `cycles` as the machine's slice end sees it, with
// everything owed rendered at once (the tests read the ring after each
// slice); the next slice starts with all its cycles left, so that a write
// lands at the slice's start.
void RunCycles(int cycles) {
  z80.sliceLength = cycles;
  z80.cyclesLeft = 0;
  SoundSliceEnd(z80);
  SoundFlush();
  z80.cyclesLeft = z80.sliceLength;
}

class Mixer : public testing::Test {
 protected:
  void SetUp() override {
    machineConfig = MachineConfig();
    device.grantedRate = 0;
    device.pause = -1;
    SetHost(&fakeHost);
    soundCaptureDrain = KeepInTheRing;
    z80.sliceLength = z80.cyclesLeft = 1;
  }
  void TearDown() override {
    SoundClose();
    mixGainPsg = mixGainScc = 1.0f;
    machineConfig = MachineConfig();
    soundCaptureDrain = nullptr;
    SetHost(nullptr);
  }
  // Runs the machine's time on until the ring holds `frames` frames (a slice
  // shorter than a sample renders at most one), then reads them as the
  // device does.
  static std::vector<Frame> Pull(int frames) {
    for (int guard = 0; psgSynth && SoundRingFill() < static_cast<uint32_t>(frames) && guard < 1000000; ++guard)
      RunCycles(100);
    std::vector<uint8_t> bytes(4 * frames, 0xAA);
    AudioCallback(nullptr, bytes.data(), static_cast<int>(bytes.size()));
    std::vector<Frame> out(frames);
    for (int i = 0; i < frames; ++i) {
      out[i].left = static_cast<int16_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8));
      out[i].right = static_cast<int16_t>(bytes[4 * i + 2] | (bytes[4 * i + 3] << 8));
    }
    return out;
  }
  // PSG channel A held high at full level (4080) and SCC channel 0 on a
  // constant sample of 127 at full volume (1904).
  static void ConstantPsg() {
    SoundWritePsg(7, 0x3E);
    SoundWritePsg(8, 15);
  }
  static void ConstantScc() {
    for (int i = 0; i < 32; ++i) SoundWriteScc(static_cast<uint16_t>(0x9800 + i), 127);
    SoundWriteScc(0x988A, 15);
  }
};

TEST_F(Mixer, MonoPutsTheSumInBothChannels) {
  ASSERT_EQ(SoundOpen(22000, 0), 0);  // no device, but the chips exist
  ConstantPsg();
  ConstantScc();
  for (const Frame& f : Pull(64)) {
    ASSERT_EQ(f.left, 4080 + 1904);
    ASSERT_EQ(f.right, 4080 + 1904);
  }
}

TEST_F(Mixer, StereoPutsThePsgRightAndTheSccInBoth) {
  machineConfig.stereoEnabled = 1;
  SoundOpen(22000, 0);
  ConstantPsg();
  for (const Frame& f : Pull(16)) {
    ASSERT_EQ(f.left, 0);
    ASSERT_EQ(f.right, 4080);
  }
  ConstantScc();
  for (const Frame& f : Pull(16)) {
    ASSERT_EQ(f.left, 1904);
    ASSERT_EQ(f.right, 4080 + 1904);
  }
}

TEST_F(Mixer, LoudSumsSaturateInsteadOfWrapping) {
  SoundOpen(22000, 0);
  ConstantPsg();
  mixGainPsg = 10.0f;  // 40800
  EXPECT_EQ(Pull(1)[0].left, 32767);
  mixGainPsg = 0.0f;
  for (int i = 0; i < 32; ++i) SoundWriteScc(static_cast<uint16_t>(0x9800 + i), 0x80);
  SoundWriteScc(0x988A, 15);
  mixGainScc = 20.0f;  // -38400
  EXPECT_EQ(Pull(1)[0].right, -32768);
}

TEST_F(Mixer, OpenAsksTheHostForTheDeviceAndKeepsItsRate) {
  device.grantedRate = 22050;
  device.grantedSamples = 2048;
  machineConfig.audioBufferSamples = 1024;
  EXPECT_EQ(SoundOpen(22000, 0), 22050);
  EXPECT_EQ(device.requestedRate, 22000);
  EXPECT_EQ(device.requestedSamples, 1024);
  EXPECT_EQ(device.callback, &AudioCallback);
  EXPECT_EQ(device.pause, 0);
  EXPECT_EQ(audioBufferSamples, 2048);
  EXPECT_EQ(soundSampleRate, 22000);  // the chips keep the rate asked for
  EXPECT_EQ(psgTicksPerSample, 170610226u);
  EXPECT_EQ(sccPhaseBase, 682440905u);
}

TEST_F(Mixer, LowRatesBecome44100) {
  SoundOpen(4000, 0);
  EXPECT_EQ(device.requestedRate, 44100);
  EXPECT_EQ(soundSampleRate, 44100);
  EXPECT_EQ(psgTicksPerSample, static_cast<uint32_t>(3579545.0 * 16777216.0 / (44100.0 * 16.0)));
}

TEST_F(Mixer, NoRateMeansNoChipsAndSilence) {
  EXPECT_EQ(SoundOpen(0, 0), 0);
  EXPECT_EQ(psgSynth, nullptr);
  SoundWritePsg(8, 15);  // ignored, not a crash
  SoundWriteScc(0x988A, 15);
  EXPECT_EQ(SoundReadPsg(8), 0xFF);
  for (const Frame& f : Pull(8)) EXPECT_EQ(f.left | f.right, 0);
}

TEST_F(Mixer, ReadsAndResetGoThroughToThePsg) {
  SoundOpen(22000, 0);
  SoundWritePsg(1, 0xFF);
  EXPECT_EQ(SoundReadPsg(1), 0xFF);
  ConstantPsg();
  ConstantScc();
  SoundReset();
  EXPECT_EQ(SoundReadPsg(1), 0);
  for (const Frame& f : Pull(8)) EXPECT_EQ(f.left, 0);
}

// A sine on OPLL channel 0 and on MSX-AUDIO channel 0, through the bus
// entry points.
void FmTones() {
  const uint8_t opll[][2] = {{0x00, 0x20}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0x00}, {0x05, 0xF0},
                             {0x06, 0x00}, {0x07, 0x0F}, {0x30, 0x00}, {0x10, 0x20}, {0x20, 0x19}};
  for (const auto& w : opll) SoundWriteOpll(w[0], w[1]);
  const uint8_t audio[][2] = {{0x20, 0x20}, {0x40, 0x3F}, {0x60, 0x00}, {0x80, 0x0F}, {0x23, 0x21}, {0x43, 0x00},
                              {0x63, 0xF0}, {0x83, 0x0F}, {0xC0, 0x00}, {0xA0, 0x44}, {0xB0, 0x36}};
  for (const auto& w : audio) {
    SoundWriteMsxAudio(0, w[0]);
    SoundWriteMsxAudio(1, w[1]);
  }
}

bool AllZero(const std::vector<Frame>& frames, bool left) {
  for (const Frame& f : frames)
    if ((left ? f.left : f.right) != 0) return false;
  return true;
}

TEST_F(Mixer, StereoPutsTheOpllLeftAndMsxAudioRight) {
  machineConfig.stereoEnabled = 1;
  machineConfig.msxMusicEnabled = 1;
  SoundOpen(22000, 0);
  FmTones();
  EXPECT_FALSE(AllZero(Pull(2000), true));
  EXPECT_TRUE(AllZero(Pull(2000), false));
  SoundClose();
  machineConfig.msxMusicEnabled = 0;
  machineConfig.msxAudioEnabled = 1;
  SoundOpen(22000, 0);
  FmTones();
  EXPECT_TRUE(AllZero(Pull(2000), true));
  EXPECT_FALSE(AllZero(Pull(2000), false));
}

// A chip whose option is off is not rendered at all: switched on later, it
// starts where a fresh chip would.
TEST_F(Mixer, FmChipsWithoutTheirOptionStandStill) {
  machineConfig.stereoEnabled = 1;
  machineConfig.msxMusicEnabled = 1;
  machineConfig.msxAudioEnabled = 1;
  SoundOpen(22000, 0);
  FmTones();
  const std::vector<Frame> fresh = Pull(3000);
  SoundClose();

  machineConfig.msxMusicEnabled = 0;
  machineConfig.msxAudioEnabled = 0;
  SoundOpen(22000, 0);
  FmTones();
  const std::vector<Frame> silent = Pull(5000);
  EXPECT_TRUE(AllZero(silent, true));
  EXPECT_TRUE(AllZero(silent, false));
  machineConfig.msxMusicEnabled = 1;
  machineConfig.msxAudioEnabled = 1;
  const std::vector<Frame> later = Pull(3000);
  for (size_t i = 0; i < fresh.size(); ++i) {
    ASSERT_EQ(later[i].left, fresh[i].left) << i;
    ASSERT_EQ(later[i].right, fresh[i].right) << i;
  }
}

// Register writes and rendering on the emulation thread while the device's
// thread reads the ring through the callback: ThreadSanitizer must stay
// quiet.
TEST_F(Mixer, WritesAndTheDeviceDoNotRace) {
  // The configuration is fixed before the device runs, as in the program.
  machineConfig.stereoEnabled = 1;
  machineConfig.msxMusicEnabled = 1;
  machineConfig.msxAudioEnabled = 1;
  device.grantedRate = 22000;
  device.grantedSamples = 256;
  SoundOpen(22000, 0);
  soundCaptureDrain = nullptr;  // the device alone listens
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<uint8_t> buffer(4 * 256);
    while (!done.load()) {
      {
        std::lock_guard<std::mutex> held(device.lock);
        AudioCallback(nullptr, buffer.data(), static_cast<int>(buffer.size()));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // a device asks again later
    }
  });
  for (int i = 0; i < 3000; ++i) {
    SoundWritePsg(static_cast<uint8_t>(i & 15), static_cast<uint8_t>(i * 7));
    SoundWriteOpll(static_cast<uint8_t>(i & 0x3F), static_cast<uint8_t>(i * 3));
    SoundWriteMsxAudio(i & 1, static_cast<uint8_t>(i * 5));
    SoundWriteScc(static_cast<uint16_t>(0x9800 + (i & 0xFF)), static_cast<uint8_t>(i));
    SoundWriteScc(static_cast<uint16_t>(0xB800 + (i & 0xFF)), static_cast<uint8_t>(i >> 3));
    if (i % 1000 == 0) SoundReset();
    RunCycles(150);
    if (SoundRingFill() > 2048) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  done = true;
  audio.join();
  EXPECT_GT(soundRing.taken.load(), 0u);
}

// Sample k falls on cycle k x 3579545 / 22000: slices of any length render
// exactly the samples due before their end, with nothing gained or lost over
// a long run.
TEST_F(Mixer, SamplesFollowTheProcessorCyclesExactly) {
  SoundOpen(22000, 0);
  uint64_t cycles = 0, pulled = 0;
  std::vector<uint8_t> bytes(4 * 4096);
  uint32_t seed = 1;
  while (cycles < 10ull * SoundChipClock) {
    seed = seed * 1103515245u + 12345u;
    const int slice = 1 + static_cast<int>((seed >> 16) % 600);
    RunCycles(slice);
    cycles += static_cast<uint64_t>(slice);
    pulled += SoundRingRead(bytes.data(), 4096);
    // The samples on cycles 0 .. cycles - 1: ceil(cycles x rate / clock).
    const uint64_t due = (cycles * 22000 + SoundChipClock - 1) / SoundChipClock;
    ASSERT_EQ(pulled, due) << "after " << cycles << " cycles";
  }
}

// A register write is heard from the first sample that falls on or after its
// cycle, not at the next render.
TEST_F(Mixer, AWriteIsHeardFromItsOwnCycle) {
  const struct {
    int cycle;
    int firstLoudSample;
  } cases[] = {{0, 0}, {1, 1}, {162, 1}, {163, 2}, {1000, 7}, {59736, 368}};
  for (const auto& c : cases) {
    SoundOpen(22000, 0);
    z80.sliceLength = z80.cyclesLeft = 1;
    SoundWritePsg(7, 0x3F);
    if (c.cycle > 0) RunCycles(c.cycle);
    SoundWritePsg(8, 15);
    const std::vector<Frame> frames = Pull(400);
    int first = -1;
    for (int i = 0; i < 400 && first < 0; ++i)
      if (frames[static_cast<size_t>(i)].left == 4080) first = i;
    EXPECT_EQ(first, c.firstLoudSample) << "write on cycle " << c.cycle;
    SoundClose();
  }
}

// The slice end renders in runs; what it renders must be what rendering at
// every slice end renders. A scripted run of slices (random lengths and
// overshoots, writes to every chip at random cycles inside them, MSX-AUDIO
// status reads while ADPCM plays out, resets) goes once with everything owed
// rendered at each slice end and once as the machine runs it; the two
// captures and the status reads must be equal, frame for frame.
std::vector<uint8_t> captured;
void CaptureRing() {
  uint8_t chunk[4 * 1024];
  while (const uint32_t n = SoundRingRead(chunk, 1024)) captured.insert(captured.end(), chunk, chunk + 4 * n);
}

// A run's last samples are owed, not yet rendered, when it ends: the close
// renders them and hands them to the capture, which then holds the run's
// whole emulated time, to the sample.
TEST_F(Mixer, TheCloseHandsTheOwedSamplesToTheCapture) {
  for (const int slices : {1, 3, 700}) {
    SCOPED_TRACE(slices);
    captured.clear();
    SoundOpen(22000, 0);
    soundCaptureDrain = CaptureRing;
    ConstantPsg();
    for (int i = 0; i < slices; ++i) {
      z80.sliceLength = 228;
      z80.cyclesLeft = 0;
      SoundSliceEnd(z80);  // owed, and rendered only once a run is due
      z80.cyclesLeft = z80.sliceLength;
    }
    SoundClose();
    const uint64_t due = (228ull * static_cast<uint64_t>(slices) * 22000 + SoundChipClock - 1) / SoundChipClock;
    EXPECT_EQ(captured.size(), 4 * due);
  }
  captured.clear();
}

struct ScriptedRun {
  std::vector<uint8_t> frames;
  std::vector<uint8_t> statusReads;
  std::vector<uint8_t> chips;  // every chip's state part and the clock's, at the end
};

// Who takes the samples: the capture, an open device that nobody drains, or
// nobody (the device failed to open and there is no capture).
enum class Listener { Capture, Device, Nobody };

ScriptedRun RunScript(uint32_t seed, bool everySlice, Listener listener = Listener::Capture) {
  captured.clear();
  device.grantedRate = listener == Listener::Device ? 22000 : 0;
  device.grantedSamples = 256;
  SoundOpen(22000, 0);
  soundCaptureDrain = listener == Listener::Capture ? CaptureRing : nullptr;
  ScriptedRun run;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  auto audio = [](uint8_t reg, uint8_t value) {
    SoundWriteMsxAudio(0, reg);
    SoundWriteMsxAudio(1, value);
  };
  // A stretch of ADPCM sample memory, played later on.
  const uint8_t memory[][2] = {{0x09, 0}, {0x0A, 0}, {0x0B, 15}, {0x0C, 0}};
  for (const auto& w : memory) audio(w[0], w[1]);
  for (int i = 0; i < 64; ++i) audio(0x0F, static_cast<uint8_t>(i * 53));
  const uint8_t adpcmStart[][2] = {{0x10, 0}, {0x11, 0x80}, {0x12, 0xC0}, {0x07, 0x80}};
  uint64_t cycles = 0;
  while (cycles < 2ull * SoundChipClock) {
    const int length = 1 + static_cast<int>(next(700));
    z80.sliceLength = length;
    if (next(3) == 0) {
      const int at = static_cast<int>(next(static_cast<uint32_t>(length)));
      z80.cyclesLeft = length - at;  // the access falls on cycle `at` of the slice
      const uint8_t value = static_cast<uint8_t>(next(256));
      switch (next(9)) {
        case 0: SoundWritePsg(static_cast<uint8_t>(next(14)), value); break;
        case 1: SoundWritePsg(static_cast<uint8_t>(8 + next(3)), static_cast<uint8_t>(value & 0x1F)); break;
        case 2: SoundWriteScc(static_cast<uint16_t>(0x9800 + next(0x90)), value); break;
        case 3: SoundWriteOpll(static_cast<uint8_t>(next(0x39)), value); break;
        case 4: SoundWriteOpll(static_cast<uint8_t>(0x20 + next(9)), static_cast<uint8_t>(value | 0x10)); break;
        case 5: audio(static_cast<uint8_t>(0x20 + next(0xA0)), value); break;
        case 6:  // ADPCM from the start of memory at a fast rate
          for (const auto& w : adpcmStart) audio(w[0], w[1]);
          break;
        case 7: run.statusReads.push_back(SoundReadMsxAudio(0)); break;
        default:
          if (next(8) == 0) SoundReset();
          break;
      }
    }
    z80.cyclesLeft = -static_cast<int>(next(23));  // the slice's last instruction runs over
    SoundSliceEnd(z80);
    if (everySlice) SoundFlush();
    cycles += static_cast<uint64_t>(length);
  }
  SoundFlush();
  if (listener == Listener::Capture) CaptureRing();
  run.frames = captured;
  StateWriter out(run.chips);
  SavePsgState(out);
  SaveSccState(out);
  SaveOpllState(out);
  SaveMsxAudioState(out);
  SaveSoundClockState(out);
  if (listener == Listener::Nobody) {
    EXPECT_EQ(SoundRingFill(), 0u) << "nothing is mixed for nobody";
  }
  SoundClose();
  device.grantedRate = 0;
  return run;
}

TEST_F(Mixer, RenderingInRunsGivesTheSamplesOfRenderingAtEverySlice) {
  const struct {
    const char* name;
    bool stereo;
    float psgGain;  // 1: the integer mix; otherwise the float one
  } cases[] = {{"mono", false, 1.0f}, {"stereo", true, 1.0f}, {"mono, float gains", false, 0.7f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machineConfig.stereoEnabled = c.stereo;
    machineConfig.msxMusicEnabled = 1;
    machineConfig.msxAudioEnabled = 1;
    mixGainPsg = c.psgGain;
    const ScriptedRun eager = RunScript(7, true);
    const ScriptedRun runs = RunScript(7, false);
    const uint64_t due = (2ull * SoundChipClock * 22000 + SoundChipClock - 1) / SoundChipClock;
    ASSERT_GE(eager.frames.size(), 4 * due);
    ASSERT_EQ(runs.frames.size(), eager.frames.size());
    for (size_t i = 0; i < eager.frames.size(); i += 4)
      ASSERT_EQ(std::memcmp(&runs.frames[i], &eager.frames[i], 4), 0) << "frame " << i / 4;
    EXPECT_EQ(runs.statusReads, eager.statusReads);
    EXPECT_EQ(runs.chips, eager.chips);
    bool loud = false;
    for (uint8_t byte : eager.frames) loud |= byte != 0;
    EXPECT_TRUE(loud);
  }
  captured.clear();
}

// Whoever listens, the chips end the same script in the same state, and every
// status read (the ADPCM end flag among them) sees the same: a state saved
// by a run without sound resumes with the sound of a straight run.
TEST_F(Mixer, TheChipsMoveOnAsTheyWouldForAListener) {
  const struct {
    const char* name;
    bool music, audio;
  } cases[] = {{"every chip", true, true}, {"PSG and SCC alone", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machineConfig.msxMusicEnabled = c.music;
    machineConfig.msxAudioEnabled = c.audio;
    const ScriptedRun heard = RunScript(11, false);
    for (Listener listener : {Listener::Device, Listener::Nobody}) {
      const ScriptedRun run = RunScript(11, false, listener);
      EXPECT_EQ(run.statusReads, heard.statusReads);
      EXPECT_TRUE(run.chips == heard.chips) << (listener == Listener::Device ? "device" : "nobody");
    }
  }
  captured.clear();
}

// With the usual gains the mixer adds in integers: its frames must be the
// float sum of the chips' own samples (each taken alone at gain 1).
TEST_F(Mixer, UsualGainsMixAsTheFloatSumOfTheChips) {
  machineConfig.msxMusicEnabled = 1;
  machineConfig.msxAudioEnabled = 1;
  constexpr int Frames = 3000;
  auto capture = [](float psg, float scc, float opll, float msxAudio) {
    mixGainPsg = psg, mixGainScc = scc, mixGainOpll = opll, mixGainMsxAudio = msxAudio;
    SoundOpen(22000, 0);
    ConstantScc();
    SoundWriteScc(0x988A, 9);
    SoundWriteScc(0x9881, 1);  // a tone rather than a constant
    SoundWritePsg(0, 90);
    SoundWritePsg(7, 0x3E);
    SoundWritePsg(8, 11);
    FmTones();
    std::vector<Frame> frames = Pull(Frames);
    SoundClose();
    return frames;
  };
  const std::vector<Frame> psg = capture(1, 0, 0, 0), scc = capture(0, 1, 0, 0), opll = capture(0, 0, 1, 0),
                           msxAudio = capture(0, 0, 0, 1);
  for (int stereo = 0; stereo < 2; ++stereo) {
    machineConfig.stereoEnabled = stereo;
    const std::vector<Frame> mixed = capture(1.0f, 1.0f, 1.0f, 0.25f);
    auto toSample = [](float v) {
      const int32_t s = static_cast<int32_t>(v);
      return s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
    };
    int negativeQuarters = 0;
    for (int i = 0; i < Frames; ++i) {
      const float p = psg[i].right, s = scc[i].right, o = opll[i].left, a = msxAudio[i].right * 0.25f;
      negativeQuarters += msxAudio[i].right < 0 && msxAudio[i].right % 4 != 0;
      if (stereo) {
        ASSERT_EQ(mixed[i].left, toSample(s + o)) << i;
        ASSERT_EQ(mixed[i].right, toSample((p + a) + s)) << i;
      } else {
        ASSERT_EQ(mixed[i].left, toSample(((p + o) + a) + s)) << i;
      }
    }
    EXPECT_GT(negativeQuarters, 100);  // the truncation toward zero is put to the test
  }
}

// The device's side of the ring: it starts once the ring holds its start
// fill, takes frames in order, and when it finds too few it holds the last
// frame for the rest, counts an underrun and waits for the start fill again.
TEST(SoundRing, DeviceStartsAtItsFillAndHoldsTheLastFrameWhenStarved) {
  SoundRingClear(4);
  std::vector<uint8_t> out(4 * 3);
  auto frame = [&](int i) { return out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 | out[4 * i + 3] << 24; };
  for (uint32_t v = 1; v <= 3; ++v) ASSERT_TRUE(SoundRingPush(v));
  SoundRingDeviceRead(out.data(), 3);  // below the start fill: silence, nothing taken
  EXPECT_EQ(frame(0) | frame(1) | frame(2), 0);
  EXPECT_EQ(SoundRingFill(), 3u);
  ASSERT_TRUE(SoundRingPush(4));
  SoundRingDeviceRead(out.data(), 3);
  EXPECT_EQ(frame(0), 1);
  EXPECT_EQ(frame(2), 3);
  SoundRingDeviceRead(out.data(), 3);  // one frame left: 4, then 4 held
  EXPECT_EQ(frame(0), 4);
  EXPECT_EQ(frame(1), 4);
  EXPECT_EQ(frame(2), 4);
  EXPECT_EQ(soundRing.underruns.load(), 1u);
  for (uint32_t v = 5; v <= 7; ++v) SoundRingPush(v);
  SoundRingDeviceRead(out.data(), 3);  // waiting for the start fill again
  EXPECT_EQ(frame(0), 4);
  EXPECT_EQ(SoundRingFill(), 3u);

  SoundRingClear(0);
  for (uint32_t v = 0; v < SoundRingFrames; ++v) ASSERT_TRUE(SoundRingPush(v));
  EXPECT_FALSE(SoundRingPush(1));  // full: dropped, the ring unchanged
  EXPECT_EQ(soundRing.dropped, 1u);
  EXPECT_EQ(SoundRingFill(), SoundRingFrames);
  SoundRingClear(0);
}

// Blocks go in as single frames would: across the ring's end, and up to a
// full ring, the rest dropped and counted.
TEST(SoundRing, BlocksWrapAroundTheEndAndDropWhatDoesNotFit) {
  SoundRingClear(0);
  std::vector<uint8_t> out(4 * SoundRingFrames);
  auto frame = [&](uint32_t i) {
    return out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 | uint32_t{out[4 * i + 3]} << 24;
  };
  SoundRingPushSilence(SoundRingFrames - 3);
  ASSERT_EQ(SoundRingRead(out.data(), SoundRingFrames), SoundRingFrames - 3);
  const uint32_t block[8] = {0x10001, 2, 3, 4, 5, 6, 7, 0xFFFF8000};
  SoundRingPushBlock(block, 8);  // three frames before the end, five after it
  SoundRingPushSilence(2);
  ASSERT_EQ(SoundRingRead(out.data(), 100), 10u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(frame(i), block[i]) << i;
  EXPECT_EQ(frame(8) | frame(9), 0u);
  SoundRingPushSilence(SoundRingFrames - 4);
  SoundRingPushBlock(block, 8);
  EXPECT_EQ(soundRing.dropped, 4u);
  ASSERT_EQ(SoundRingRead(out.data(), SoundRingFrames), SoundRingFrames);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(frame(SoundRingFrames - 4 + i), block[i]) << i;
  EXPECT_EQ(soundRing.lastFrame, block[3]);
  SoundRingClear(0);
}

// A producer and a consumer thread at full speed: every frame arrives once
// and in order, apart from the held frames of counted underruns, and
// ThreadSanitizer stays quiet.
TEST(SoundRing, ProducerAndConsumerThreadsKeepTheOrder) {
  SoundRingClear(64);
  constexpr uint32_t Total = 200000;
  // After the last frame the producer goes on pushing it (held frames to
  // the consumer), so that a consumer waiting for a full device buffer after
  // an underrun near the end still gets there.
  std::atomic<bool> consumerDone{false};
  std::thread producer([&consumerDone] {
    for (uint32_t v = 1; v <= Total;)
      if (SoundRingPush(v))
        ++v;
      else
        std::this_thread::yield();
    while (!consumerDone.load())
      if (!SoundRingPush(Total)) std::this_thread::yield();
  });
  std::vector<uint8_t> out(4 * 300);
  uint32_t last = 0, held = 0;
  bool inOrder = true;
  while (last < Total && inOrder) {
    SoundRingDeviceRead(out.data(), 300);
    for (int i = 0; i < 300; ++i) {
      const uint32_t v = out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 | uint32_t{out[4 * i + 3]} << 24;
      if (v == last) {
        if (last < Total) ++held;
      } else if (v == last + 1) {
        last = v;
      } else {
        inOrder = false;
      }
    }
  }
  consumerDone = true;
  producer.join();
  EXPECT_TRUE(inOrder) << "after frame " << last;
  EXPECT_EQ(last, Total);
  if (held > 0) {
    EXPECT_GT(soundRing.underruns.load(), 0u);
  }
  SoundRingClear(0);
}

}  // namespace
