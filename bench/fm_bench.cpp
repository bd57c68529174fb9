// Render cost of the FM chips: one emulated second of sound at 22000 Hz per
// iteration, with every channel busy. The "core%" counter is the share of one
// core that real-time playback takes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "sound/msx_audio.h"
#include "sound/opll.h"

namespace {

constexpr uint32_t Clock = 3579545;
constexpr int Rate = 22000;

using Clockwork = std::chrono::steady_clock;

void ReportFmCoreShare(benchmark::State& state, Clockwork::time_point start) {
  const double seconds = std::chrono::duration<double>(Clockwork::now() - start).count();
  state.counters["core%"] = state.iterations() ? 100.0 * seconds / static_cast<double>(state.iterations()) : 0.0;
}

// Nine melodic channels, each a different built-in instrument, vibrato and
// tremolo included; or six of them plus all five drums.
OpllSynth* BusyOpll(bool rhythm) {
  OpllBuildTables(Clock, Rate);
  OpllSynth* opll = OpllCreate();
  OpllReset(opll);
  OpllLoadPatches(opll);
  for (int c = 0; c < 9; c++) {
    OpllWriteRegister(opll, 0x30 + c, static_cast<uint32_t>(((c + 1) << 4) | 2));
    OpllWriteRegister(opll, 0x10 + c, static_cast<uint32_t>(0x40 + 23 * c));
    OpllWriteRegister(opll, 0x20 + c, 0x30 | static_cast<uint32_t>((c % 5 + 2) << 1) | 1);
  }
  if (rhythm) OpllWriteRegister(opll, 0x0E, 0x3F);
  return opll;
}

void BM_OpllSecond(benchmark::State& state) {
  OpllSynth* opll = BusyOpll(state.range(0) != 0);
  int32_t sink = 0;
  const auto start = Clockwork::now();
  for (auto _ : state) {
    for (int i = 0; i < Rate; i++) sink += OpllRenderSample(opll);
    // Key the channels again now and then so that envelopes keep moving.
    for (int c = 0; c < 9; c++) {
      OpllWriteRegister(opll, 0x20 + c, 0);
      OpllWriteRegister(opll, 0x20 + c, 0x30 | static_cast<uint32_t>((c % 5 + 2) << 1) | 1);
    }
  }
  ReportFmCoreShare(state, start);
  benchmark::DoNotOptimize(sink);
  OpllDestroy(opll);
}
BENCHMARK(BM_OpllSecond)->ArgName("rhythm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WriteAudio(MsxAudioSynth* s, uint8_t reg, uint8_t value) {
  MsxAudioWritePort(s, 0, reg);
  MsxAudioWritePort(s, 1, value);
}

// Nine channels with feedback, vibrato and tremolo, or six plus the drums,
// and the ADPCM unit looping over a stretch of sample memory.
MsxAudioSynth* BusyMsxAudio(bool rhythm) {
  MsxAudioSynth* s = MsxAudioCreate(14, Clock, Rate, 256);
  static const uint8_t kOperators[18] = {0x00, 0x03, 0x01, 0x04, 0x02, 0x05, 0x08, 0x0B, 0x09,
                                         0x0C, 0x0A, 0x0D, 0x10, 0x13, 0x11, 0x14, 0x12, 0x15};
  for (uint8_t op : kOperators) {
    WriteAudio(s, 0x20 + op, 0xE1);
    WriteAudio(s, 0x40 + op, 0x10);
    WriteAudio(s, 0x60 + op, 0xF4);
    WriteAudio(s, 0x80 + op, 0x33);
  }
  for (int c = 0; c < 9; c++) {
    WriteAudio(s, static_cast<uint8_t>(0xC0 + c), 0x0A);
    WriteAudio(s, static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(0x40 + 29 * c));
    WriteAudio(s, static_cast<uint8_t>(0xB0 + c), static_cast<uint8_t>(0x20 | ((c % 5 + 2) << 2) | 1));
  }
  WriteAudio(s, 0xBD, rhythm ? 0xFF : 0xC0);
  WriteAudio(s, 0x09, 0x00);
  WriteAudio(s, 0x0A, 0x00);
  WriteAudio(s, 0x0B, 0xFF);
  WriteAudio(s, 0x0C, 0x03);
  for (int i = 0; i < 4096; i++) WriteAudio(s, 0x0F, static_cast<uint8_t>(i * 91));
  WriteAudio(s, 0x10, 0x00);
  WriteAudio(s, 0x11, 0x40);
  WriteAudio(s, 0x12, 0xC0);
  WriteAudio(s, 0x07, 0x90);
  return s;
}

void BM_MsxAudioSecond(benchmark::State& state) {
  MsxAudioSynth* s = BusyMsxAudio(state.range(0) != 0);
  int32_t sink = 0;
  const auto start = Clockwork::now();
  for (auto _ : state) {
    for (int i = 0; i < Rate; i++) sink += MsxAudioRenderSample(s);
    for (int c = 0; c < 9; c++) {
      const uint8_t key = static_cast<uint8_t>(((c % 5 + 2) << 2) | 1);
      WriteAudio(s, static_cast<uint8_t>(0xB0 + c), key);
      WriteAudio(s, static_cast<uint8_t>(0xB0 + c), static_cast<uint8_t>(0x20 | key));
    }
  }
  ReportFmCoreShare(state, start);
  benchmark::DoNotOptimize(sink);
  MsxAudioDestroy(s);
}
BENCHMARK(BM_MsxAudioSecond)->ArgName("rhythm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
