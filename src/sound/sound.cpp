#include "sound/sound.h"

#include <bit>
#include <cstring>

#include "sound/msx_audio.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound_ring.h"
#include "support/host.h"
#include "support/log.h"
#include "support/machine_config.h"

PsgSynth* psgSynth;
SccSynth* sccSynth;
OpllSynth* opllSynth;
MsxAudioSynth* msxAudioSynth;
float mixGainPsg = 1.0f;
float mixGainScc = 1.0f;
float mixGainOpll = 1.0f;
float mixGainMsxAudio = 0.25f;
int32_t audioBufferSamples = 512;
int32_t soundSampleRate;
int32_t soundVerbose = 1;
void (*msxAudioInterruptHook)(bool requested);
SoundClock soundClock;
uint64_t soundOwedCycle;
uint64_t soundRunCycle = UINT64_MAX;
void (*soundCaptureDrain)();

namespace {

// ---- FM chips (MSX-MUSIC OPLL and MSX-AUDIO) --------------------------------
// These are the only places the mixer touches them.
bool FmOpen(uint32_t clock, int rate) {
  OpllBuildTables(clock, static_cast<uint32_t>(rate));
  opllSynth = OpllCreate();
  if (!opllSynth) return false;
  OpllReset(opllSynth);
  OpllLoadPatches(opllSynth);
  msxAudioSynth = MsxAudioCreate(14, clock, static_cast<uint32_t>(rate), 256);
  if (!msxAudioSynth) {
    OpllDestroy(opllSynth);
    opllSynth = nullptr;
    return false;
  }
  MsxAudioReset(msxAudioSynth);
  return true;
}
void FmReset() {
  if (opllSynth) OpllReset(opllSynth);
  if (msxAudioSynth) MsxAudioReset(msxAudioSynth);
}
void FmClose() {
  OpllDestroy(opllSynth);
  MsxAudioDestroy(msxAudioSynth);
  opllSynth = nullptr;
  msxAudioSynth = nullptr;
}
void FmWriteOpll(uint8_t reg, uint8_t value) {
  if (opllSynth) OpllWriteRegister(opllSynth, reg, value);
}
void FmWriteMsxAudio(int port, uint8_t value) {
  if (msxAudioSynth) MsxAudioWritePort(msxAudioSynth, port, value);
}
uint8_t FmReadMsxAudio(int port) { return msxAudioSynth ? MsxAudioReadPort(msxAudioSynth, port) : 0xFF; }
// Tells the machine when the MSX-AUDIO interrupt request rises or drops.
bool msxAudioRequestReported;
void ReportMsxAudioInterrupt() {
  const bool requested = msxAudioSynth && MsxAudioInterruptRequested(msxAudioSynth);
  if (requested == msxAudioRequestReported) return;
  msxAudioRequestReported = requested;
  if (msxAudioInterruptHook) msxAudioInterruptHook(requested);
}
bool FmRenderOpll(int16_t* out, int count) { return opllSynth && OpllRenderBlock(opllSynth, out, count); }
bool FmRenderMsxAudio(int16_t* out, int count) {
  return msxAudioSynth && MsxAudioRenderBlock(msxAudioSynth, out, count);
}
// -----------------------------------------------------------------------------

// Truncates toward zero and saturates to the 16-bit range, so that a loud sum
// clips rather than wrapping into a full-scale click.
inline int32_t ToSample(float value) {
  int32_t sample = static_cast<int32_t>(value);
  if (sample > 32767) sample = 32767;
  if (sample < -32768) sample = -32768;
  return sample;
}

inline uint32_t Pack(int32_t left, int32_t right) {
  return (static_cast<uint32_t>(left) & 0xFFFF) | (static_cast<uint32_t>(right) & 0xFFFF) << 16;
}

// Float mixing, term by term in a fixed order: sample x gain added to sum,
// where `any` tells whether sum holds a term yet. A silent source (sample 0)
// adds exactly nothing (x + 0.0f is x), so it is left out: without a
// floating-point unit every float operation is a library call.
inline void MixTerm(float& sum, bool& any, int32_t sample, float gain) {
  if (!sample) return;
  const float term = static_cast<float>(sample) * gain;
  sum = any ? sum + term : term;
  any = true;
}

inline int32_t MixedSample(float sum, bool any) { return any ? ToSample(sum) : 0; }

// Samples are rendered in blocks: each chip renders a block of its own, then
// one loop mixes them. A chip that is silent throughout a block (nothing can
// change it within one: a write renders what is owed first) only moves its
// counters on and leaves its block untouched.
constexpr int BlockFrames = 128;
int16_t psgBlock[BlockFrames], sccBlock[BlockFrames], opllBlock[BlockFrames], msxAudioBlock[BlockFrames];
const int16_t silentBlock[BlockFrames] = {};
uint32_t mixedBlock[BlockFrames];

// With the usual gains (1 for the PSG, SCC and OPLL, 1/4 for MSX-AUDIO) every
// term and every partial sum of the float mix is a multiple of 1/4 below
// 2^17, which a float holds exactly: the float sum is the exact sum, and its
// truncation is the integer quotient below. No float operation is needed.
bool UsualGains() {
  return std::bit_cast<uint32_t>(mixGainPsg) == std::bit_cast<uint32_t>(1.0f) &&
         std::bit_cast<uint32_t>(mixGainScc) == std::bit_cast<uint32_t>(1.0f) &&
         std::bit_cast<uint32_t>(mixGainOpll) == std::bit_cast<uint32_t>(1.0f) &&
         std::bit_cast<uint32_t>(mixGainMsxAudio) == std::bit_cast<uint32_t>(0.25f);
}

inline int32_t Saturated(int32_t sample) { return sample > 32767 ? 32767 : (sample < -32768 ? -32768 : sample); }

// Four times the sum of one-gain terms plus the quarter-gain term, truncated
// toward zero as the float conversion truncates.
inline int32_t QuarterSum(int32_t whole, int32_t quarter) { return Saturated((4 * whole + quarter) / 4); }

// `count` stereo frames from each chip's next samples; a chip whose option is
// off is not rendered, so its state stands still. False, with out untouched,
// when every frame is 0 as every chip was silent.
bool MixBlock(uint32_t* out, int count, bool music, bool audio, bool stereo) {
  const bool anyPsg = PsgRenderBlock(psgSynth, psgBlock, count);
  const bool anyScc = SccRenderBlock(sccSynth, sccBlock, count);
  const bool anyOpll = music && FmRenderOpll(opllBlock, count);
  const bool anyMsxAudio = audio && FmRenderMsxAudio(msxAudioBlock, count);
  if (!anyPsg && !anyScc && !anyOpll && !anyMsxAudio) return false;
  const int16_t* psg = anyPsg ? psgBlock : silentBlock;
  const int16_t* scc = anyScc ? sccBlock : silentBlock;
  const int16_t* opll = anyOpll ? opllBlock : silentBlock;
  const int16_t* msxAudio = anyMsxAudio ? msxAudioBlock : silentBlock;
  if (UsualGains()) {
    for (int i = 0; i < count; ++i) {
      if (stereo) {
        out[i] = Pack(Saturated(scc[i] + opll[i]), QuarterSum(psg[i] + scc[i], msxAudio[i]));
      } else {
        const int32_t mono = QuarterSum(psg[i] + opll[i] + scc[i], msxAudio[i]);
        out[i] = Pack(mono, mono);
      }
    }
    return true;
  }
  for (int i = 0; i < count; ++i) {
    if (stereo) {
      float left = 0.0f, right = 0.0f;
      bool anyLeft = false, anyRight = false;
      MixTerm(left, anyLeft, scc[i], mixGainScc);  // scc + opll
      MixTerm(left, anyLeft, opll[i], mixGainOpll);
      MixTerm(right, anyRight, psg[i], mixGainPsg);  // (psg + msxAudio) + scc
      MixTerm(right, anyRight, msxAudio[i], mixGainMsxAudio);
      MixTerm(right, anyRight, scc[i], mixGainScc);
      out[i] = Pack(MixedSample(left, anyLeft), MixedSample(right, anyRight));
    } else {
      float sum = 0.0f;  // ((psg + opll) + msxAudio) + scc
      bool any = false;
      MixTerm(sum, any, psg[i], mixGainPsg);
      MixTerm(sum, any, opll[i], mixGainOpll);
      MixTerm(sum, any, msxAudio[i], mixGainMsxAudio);
      MixTerm(sum, any, scc[i], mixGainScc);
      const int32_t mono = MixedSample(sum, any);
      out[i] = Pack(mono, mono);
    }
  }
  return true;
}

// Moves the chips on by `count` samples without mixing them. The PSG and
// SCC only move their counters and phases; the FM chips' feedback and
// envelopes need every sample worked out, so they render into their blocks,
// which nobody reads. A chip whose option is off stands still, as in MixBlock.
void AdvanceBlock(int count, bool music, bool audio) {
  PsgAdvance(psgSynth, count);
  SccAdvance(sccSynth, count);
  if (music) FmRenderOpll(opllBlock, count);
  if (audio) FmRenderMsxAudio(msxAudioBlock, count);
}

bool deviceOpen;
uint32_t sampleCyclesWhole;  // SoundChipClock / soundSampleRate
uint32_t sampleCyclesPart;   // SoundChipClock % soundSampleRate

inline void StepClock() {
  soundClock.nextSampleCycle += sampleCyclesWhole;
  soundClock.nextSampleFraction += sampleCyclesPart;
  if (soundClock.nextSampleFraction >= static_cast<uint32_t>(soundSampleRate)) {
    soundClock.nextSampleFraction -= static_cast<uint32_t>(soundSampleRate);
    ++soundClock.nextSampleCycle;
  }
}

// Moves the clock on by up to BlockFrames samples, as many as fall before
// `cycle` (the next one must), and returns how many. Sample k falls before
// the cycle d cycles after the next one when k x SoundChipClock is below
// d x rate - fraction. Below 2^24 samples a second the products of a block
// stay within 32 bits (d x rate <= BlockFrames x (SoundChipClock + rate)),
// so two 32-bit divisions replace a step per sample.
uint32_t StepClockBefore(uint64_t cycle) {
  const uint32_t rate = static_cast<uint32_t>(soundSampleRate);
  if (rate >= 1u << 24) {
    uint32_t count = 0;
    for (; count < BlockFrames && soundClock.nextSampleCycle < cycle; ++count) StepClock();
    return count;
  }
  const uint64_t most = uint64_t{BlockFrames} * (sampleCyclesWhole + 1);
  const uint64_t ahead = cycle - soundClock.nextSampleCycle;
  const uint32_t d = static_cast<uint32_t>(ahead < most ? ahead : most);
  const uint32_t due = (d * rate - soundClock.nextSampleFraction + SoundChipClock - 1) / SoundChipClock;
  const uint32_t count = due < BlockFrames ? due : BlockFrames;
  const uint32_t parts = soundClock.nextSampleFraction + count * sampleCyclesPart;
  soundClock.nextSampleCycle += uint64_t{count} * sampleCyclesWhole + parts / rate;
  soundClock.nextSampleFraction = parts % rate;
  return count;
}

// A run: the slice end renders once about this many samples are owed, so
// that a run fills most of a block.
constexpr uint32_t RunFrames = BlockFrames - 16;

void SetRunCycle() { soundRunCycle = soundClock.nextSampleCycle + RunFrames * sampleCyclesWhole; }

inline uint64_t CurrentCycle() {
  const int64_t inSlice = static_cast<int64_t>(z80.sliceLength) - z80.cyclesLeft;
  return soundClock.sliceStartCycle + static_cast<uint64_t>(inSlice > 0 ? inSlice : 0);
}

void DestroySynthesizers() {
  FmClose();
  ReportMsxAudioInterrupt();
  PsgDestroy(psgSynth);
  SccDestroy(sccSynth);
  psgSynth = nullptr;
  sccSynth = nullptr;
  soundSampleRate = 0;
  deviceOpen = false;
  soundRunCycle = UINT64_MAX;
}

// Renders every sample that falls before `cycle`.
void RenderBefore(uint64_t cycle) {
  if (!psgSynth) return;
  if (soundClock.nextSampleCycle < cycle) {
    const bool music = machineConfig.msxMusicEnabled != 0;
    const bool audio = machineConfig.msxAudioEnabled != 0;
    if (!deviceOpen && !soundCaptureDrain) {
      // Nobody listens: the chips move on all the same, as they would for a
      // listener, so that a state saved now or a status read holds what it
      // would with sound. Nothing is mixed or queued.
      while (soundClock.nextSampleCycle < cycle) AdvanceBlock(static_cast<int>(StepClockBefore(cycle)), music, audio);
    } else {
      const bool stereo = machineConfig.stereoEnabled != 0;
      while (soundClock.nextSampleCycle < cycle) {
        const int count = static_cast<int>(StepClockBefore(cycle));
        // A block is far below half the ring: a drain at half full leaves
        // the capture's ring room for it.
        if (soundCaptureDrain && SoundRingFill() >= SoundRingFrames / 2) soundCaptureDrain();
        if (MixBlock(mixedBlock, count, music, audio, stereo))
          SoundRingPushBlock(mixedBlock, static_cast<uint32_t>(count));
        else
          SoundRingPushSilence(static_cast<uint32_t>(count));
      }
    }
  }
  SetRunCycle();
}

}  // namespace

bool SoundResyncMsxAudioInterrupt() {
  msxAudioRequestReported = msxAudioSynth && MsxAudioInterruptRequested(msxAudioSynth);
  return msxAudioRequestReported;
}

int SoundOpen(int rate, int verbose) {
  soundVerbose = verbose;
  if (rate <= 0) return 0;
  if (rate < 8192) rate = 44100;

  if (!FmOpen(SoundChipClock, rate)) return 0;
  PsgSetClock(SoundChipClock, rate);
  psgSynth = PsgCreate();
  SccSetClock(SoundChipClock, rate);
  sccSynth = SccCreate();
  if (!psgSynth || !sccSynth) {
    DestroySynthesizers();
    return 0;
  }
  PsgReset(psgSynth);
  PsgSelectVolumeTable(psgSynth, 2);
  SccReset(sccSynth);
  soundSampleRate = rate;
  sampleCyclesWhole = SoundChipClock / static_cast<uint32_t>(rate);
  sampleCyclesPart = SoundChipClock % static_cast<uint32_t>(rate);
  soundClock = SoundClock();
  soundOwedCycle = 0;
  SetRunCycle();

  if (soundVerbose) Log(LogChannel::Sound, LogLevel::Progress, "OK\n  Opening sound device...");
  audioBufferSamples = machineConfig.audioBufferSamples & 0xFFFF;
  // The device starts once the ring holds one of its buffers.
  SoundRingClear(static_cast<uint32_t>(audioBufferSamples));
  int samples = audioBufferSamples;
  const int granted = host ? host->openAudio(rate, &samples, AudioCallback) : 0;
  if (granted <= 0) {
    SoundRingClear(0);
    return 0;
  }
  audioBufferSamples = samples;
  SoundRingSetPrimeFrames(static_cast<uint32_t>(audioBufferSamples));
  deviceOpen = true;
  if (soundVerbose)
    Log(LogChannel::Sound, LogLevel::Progress, "OK\n  Obtained buffer of %d bytes...", audioBufferSamples);
  host->pauseAudio(0);
  if (soundVerbose) Log(LogChannel::Sound, LogLevel::Progress, "OK\n");
  return granted;
}

void SoundReset() {
  if (!psgSynth) return;
  SoundFlush();  // what is owed was played by the chips before the reset
  PsgReset(psgSynth);
  SccReset(sccSynth);
  FmReset();
  ReportMsxAudioInterrupt();
}

void SoundClose() {
  // The end of a run: the samples still owed go to the listener, so that a
  // capture holds the run's whole emulated time.
  SoundFlush();
  if (soundCaptureDrain) soundCaptureDrain();
  if (host) host->closeAudio();
  DestroySynthesizers();
  SoundRingClear(0);
}

void SoundWriteOpll(uint8_t reg, uint8_t value) {
  SoundCatchUp();
  FmWriteOpll(reg, value);
}

void SoundWritePsg(uint8_t reg, uint8_t value) {
  if (!psgSynth) return;
  SoundCatchUp();
  PsgWriteRegister(psgSynth, reg, value);
}

uint8_t SoundReadPsg(uint8_t reg) { return psgSynth ? PsgReadRegister(psgSynth, reg) : 0xFF; }

void SoundWriteMsxAudio(int port, uint8_t value) {
  SoundCatchUp();
  FmWriteMsxAudio(port, value);
  ReportMsxAudioInterrupt();
}

// Caught up first, so that an end of sample rendered by now shows in the status.
uint8_t SoundReadMsxAudio(int port) {
  SoundCatchUp();
  const uint8_t value = FmReadMsxAudio(port);
  ReportMsxAudioInterrupt();
  return value;
}

// The timers count processor cycles on their own, apart from the rendering.
void SoundRunMsxAudioTimers(uint32_t cycles) {
  MsxAudioAdvanceTimers(msxAudioSynth, cycles);
  ReportMsxAudioInterrupt();
}

void SoundWriteScc(uint16_t address, uint8_t value) {
  if (!sccSynth) return;
  SoundCatchUp();
  SccWrite(sccSynth, address, value);
}

uint8_t SoundReadScc(uint8_t offset, bool sccIMode) { return sccSynth ? SccRead(sccSynth, offset, sccIMode) : 0xFF; }

void SoundRenderFrames(uint8_t* stream, int frames) {
  const bool chips = psgSynth && sccSynth;
  const bool music = machineConfig.msxMusicEnabled != 0;
  const bool audio = machineConfig.msxAudioEnabled != 0;
  const bool stereo = machineConfig.stereoEnabled != 0;
  while (frames > 0) {
    const int count = frames < BlockFrames ? frames : BlockFrames;
    if (!chips || !MixBlock(mixedBlock, count, music, audio, stereo))
      for (int i = 0; i < count; ++i) mixedBlock[i] = 0;
    for (int i = 0; i < count; ++i, stream += 4)
      for (int b = 0; b < 4; ++b) stream[b] = static_cast<uint8_t>(mixedBlock[i] >> (8 * b));
    frames -= count;
  }
}

void SoundCatchUp() {
  const uint64_t now = CurrentCycle();
  if (now > soundOwedCycle) soundOwedCycle = now;
  RenderBefore(soundOwedCycle);
}

void SoundFlush() { RenderBefore(soundOwedCycle); }

uint32_t SoundPacingFrames() {
  const uint32_t wanted = 2u * static_cast<uint32_t>(audioBufferSamples > 0 ? audioBufferSamples : 1);
  return wanted < SoundRingFrames / 2 ? wanted : SoundRingFrames / 2;
}

std::atomic<int> soundDeviceVolume{100};
std::atomic<bool> soundDeviceDiscard{false};

void AudioCallback(void*, uint8_t* stream, int length) {
  const uint32_t frames = static_cast<uint32_t>(length > 0 ? length / 4 : 0);
  if (soundDeviceDiscard.load(std::memory_order_relaxed)) {
    // Fast-forward: everything the ring holds is taken unheard, so that the
    // ring stays short and normal speed goes on without a backlog.
    while (SoundRingRead(stream, frames) == frames && frames) {
    }
    std::memset(stream, 0, static_cast<size_t>(frames) * 4);
    return;
  }
  SoundRingDeviceRead(stream, frames);
  const int volume = soundDeviceVolume.load(std::memory_order_relaxed);
  if (volume >= 100) return;
  for (uint32_t i = 0; i < frames * 2; ++i) {
    uint8_t* at = stream + 2 * i;
    const int sample = static_cast<int16_t>(at[0] | (at[1] << 8)) * (volume > 0 ? volume : 0) / 100;
    at[0] = static_cast<uint8_t>(sample);
    at[1] = static_cast<uint8_t>(sample >> 8);
  }
}
