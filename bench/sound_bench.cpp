// Render cost of the PSG and the SCC: one emulated second of sound at 22000 Hz
// per iteration, with every channel playing. The "core%" counter is the share
// of one core that real-time playback takes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound.h"
#include "sound/sound_ring.h"
#include "support/machine_config.h"

namespace {

constexpr uint32_t Clock = 3579545;
constexpr int Rate = 22000;

// Three tones, noise on two channels and a repeating envelope on one.
constexpr uint8_t BusyPsgRegisters[14] = {0x40, 0x01, 0x7F, 0x00, 0x23, 0x02, 0x11,
                                          0x30, 0x0F, 0x10, 0x0C, 0x80, 0x02, 0x0E};

PsgSynth* BusyPsg() {
  PsgSetClock(Clock, Rate);
  PsgSynth* psg = PsgCreate();
  PsgReset(psg);
  PsgSelectVolumeTable(psg, 2);
  for (int reg = 0; reg < 14; ++reg) PsgWriteRegister(psg, reg, BusyPsgRegisters[reg]);
  return psg;
}

// Five channels with different waves and periods at full volume.
void MakeSccBusy(SccSynth* scc) {
  for (int i = 0; i < 0x80; ++i) SccWrite(scc, static_cast<uint16_t>(0x9800 + i), static_cast<uint8_t>(i * 37));
  for (int ch = 0; ch < 5; ++ch) {
    SccWrite(scc, static_cast<uint16_t>(0x9880 + 2 * ch), static_cast<uint8_t>(0x40 + 33 * ch));
    SccWrite(scc, static_cast<uint16_t>(0x9881 + 2 * ch), 1);
    SccWrite(scc, static_cast<uint16_t>(0x988A + ch), 15);
  }
  SccWrite(scc, 0x988F, 0x1F);
}

SccSynth* BusyScc() {
  SccSetClock(Clock, Rate);
  SccSynth* scc = SccCreate();
  SccReset(scc);
  MakeSccBusy(scc);
  return scc;
}

using Clockwork = std::chrono::steady_clock;

// Wall time per iteration over the second of sound it renders, as a percentage.
void ReportCoreShare(benchmark::State& state, Clockwork::time_point start) {
  const double seconds = std::chrono::duration<double>(Clockwork::now() - start).count();
  state.counters["core%"] = state.iterations() ? 100.0 * seconds / static_cast<double>(state.iterations()) : 0.0;
}

void BM_PsgSecond(benchmark::State& state) {
  PsgSynth* psg = BusyPsg();
  const auto start = Clockwork::now();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < Rate; ++i) sum += PsgRenderSample(psg);
    benchmark::DoNotOptimize(sum);
  }
  ReportCoreShare(state, start);
  PsgDestroy(psg);
}
BENCHMARK(BM_PsgSecond)->Unit(benchmark::kMicrosecond);

void BM_SccSecond(benchmark::State& state) {
  SccSynth* scc = BusyScc();
  const auto start = Clockwork::now();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < Rate; ++i) sum += SccRenderSample(scc);
    benchmark::DoNotOptimize(sum);
  }
  ReportCoreShare(state, start);
  SccDestroy(scc);
}
BENCHMARK(BM_SccSecond)->Unit(benchmark::kMicrosecond);

void BM_PsgAndSccSecond(benchmark::State& state) {
  PsgSynth* psg = BusyPsg();
  SccSynth* scc = BusyScc();
  const auto start = Clockwork::now();
  for (auto _ : state) {
    int32_t sum = 0;
    for (int i = 0; i < Rate; ++i) sum += PsgRenderSample(psg) + SccRenderSample(scc);
    benchmark::DoNotOptimize(sum);
  }
  ReportCoreShare(state, start);
  PsgDestroy(psg);
  SccDestroy(scc);
}
BENCHMARK(BM_PsgAndSccSecond)->Unit(benchmark::kMicrosecond);

// The whole mixer path of the audio callback (PSG and SCC, mono).
void BM_MixerSecond(benchmark::State& state) {
  SoundOpen(Rate, 0);
  for (int reg = 0; reg < 14; ++reg) SoundWritePsg(static_cast<uint8_t>(reg), BusyPsgRegisters[reg]);
  MakeSccBusy(sccSynth);
  static uint8_t stream[4 * 512];
  const auto start = Clockwork::now();
  for (auto _ : state) {
    for (int done = 0; done < Rate; done += 500) SoundRenderFrames(stream, 500);
    benchmark::DoNotOptimize(stream);
  }
  ReportCoreShare(state, start);
  SoundClose();
}
BENCHMARK(BM_MixerSecond)->Unit(benchmark::kMicrosecond);

// The machine's path: one emulated second of half-line slices through the
// slice end, with a PSG write every 2000 cycles (the PSG as a DAC), the
// samples through the ring into a capture that drains it, or to nobody.
uint8_t drained[4 * 1024];
void DrainRing() {
  while (SoundRingRead(drained, 1024) > 0) {
  }
}

// Argument 0: nobody listens (no device, no capture), so the chips move on
// unmixed and nothing goes into the ring.
void BM_MixerSliceCatchUpSecond(benchmark::State& state) {
  const bool heard = state.range(0) != 0;
  SoundOpen(Rate, 0);
  soundCaptureDrain = heard ? DrainRing : nullptr;
  for (int reg = 0; reg < 14; ++reg) SoundWritePsg(static_cast<uint8_t>(reg), BusyPsgRegisters[reg]);
  MakeSccBusy(sccSynth);
  const auto start = Clockwork::now();
  for (auto _ : state) {
    int sinceWrite = 0;
    for (uint32_t cycles = 0; cycles < Clock; cycles += 114) {
      z80.sliceLength = 114;
      z80.cyclesLeft = 0;
      SoundSliceEnd(z80);
      z80.cyclesLeft = z80.sliceLength;
      if ((sinceWrite += 114) >= 2000) {
        sinceWrite = 0;
        SoundWritePsg(8, static_cast<uint8_t>(cycles & 15));
      }
    }
    DrainRing();
  }
  ReportCoreShare(state, start);
  soundCaptureDrain = nullptr;
  SoundClose();
}
BENCHMARK(BM_MixerSliceCatchUpSecond)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same slices with every chip silent (MSX-MUSIC and MSX-AUDIO in, nothing
// playing), as in a program that makes no sound: the chips only move their
// counters on, a block at a time.
void BM_SilentSliceCatchUpSecond(benchmark::State& state) {
  machineConfig.msxMusicEnabled = machineConfig.msxAudioEnabled = 1;
  SoundOpen(Rate, 0);
  soundCaptureDrain = DrainRing;
  const auto start = Clockwork::now();
  for (auto _ : state) {
    for (uint32_t cycles = 0; cycles < Clock; cycles += 114) {
      z80.sliceLength = 114;
      z80.cyclesLeft = 0;
      SoundSliceEnd(z80);
      z80.cyclesLeft = z80.sliceLength;
    }
    SoundFlush();
    DrainRing();
  }
  ReportCoreShare(state, start);
  soundCaptureDrain = nullptr;
  SoundClose();
  machineConfig.msxMusicEnabled = machineConfig.msxAudioEnabled = 0;
}
BENCHMARK(BM_SilentSliceCatchUpSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
