// The mixer, the audio device opening and the bus entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/config.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound.h"
#include "support/host.h"

namespace {

// A host whose audio device grants what a test sets, and whose audio lock is
// a real mutex, the way SDL holds one around its callback.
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

class Mixer : public testing::Test {
 protected:
  void SetUp() override {
    machineConfig = MachineConfig();
    device.grantedRate = 0;
    device.pause = -1;
    SetHost(&fakeHost);
  }
  void TearDown() override {
    SoundClose();
    mixGainPsg = mixGainScc = 1.0f;
    machineConfig = MachineConfig();
    SetHost(nullptr);
  }
  static std::vector<Frame> Pull(int frames) {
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

// Register writes on the emulation thread while the device's thread renders
// through the callback under the device lock: ThreadSanitizer must stay quiet.
TEST_F(Mixer, WritesAndRenderingDoNotRace) {
  // The configuration is fixed before the device runs, as in the program.
  machineConfig.stereoEnabled = 1;
  machineConfig.msxMusicEnabled = 1;
  machineConfig.msxAudioEnabled = 1;
  SoundOpen(22000, 0);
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
  }
  done = true;
  audio.join();
  SUCCEED();
}

}  // namespace
