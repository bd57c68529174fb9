// The mixer, the audio device opening and the bus entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/config.h"
#include "machine/host.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound.h"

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
const HostInterface fakeHost = {OpenNothing, Nothing, Nothing, Nothing, Grey, OpenAudio, PauseAudio, Lock, Unlock, Nothing};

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

// Register writes on the emulation thread while the device's thread renders
// through the callback under the device lock: ThreadSanitizer must stay quiet.
TEST_F(Mixer, WritesAndRenderingDoNotRace) {
  machineConfig.stereoEnabled = 1;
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
    SoundWriteScc(static_cast<uint16_t>(0x9800 + (i & 0xFF)), static_cast<uint8_t>(i));
    SoundWriteScc(static_cast<uint16_t>(0xB800 + (i & 0xFF)), static_cast<uint8_t>(i >> 3));
    if (i % 1000 == 0) SoundReset();
  }
  done = true;
  audio.join();
  SUCCEED();
}

}  // namespace
