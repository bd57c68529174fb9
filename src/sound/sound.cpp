#include "sound/sound.h"

#include <cstdio>

#include "sound/msx_audio.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound_ring.h"
#include "support/host.h"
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
int16_t FmRenderOpll() { return opllSynth ? OpllRenderSample(opllSynth) : 0; }
int16_t FmRenderMsxAudio() { return msxAudioSynth ? MsxAudioRenderSample(msxAudioSynth) : 0; }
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

// One stereo frame from each chip's next sample; a chip whose option is off
// is not called, so its state stands still.
inline uint32_t MixFrame(bool music, bool audio, bool stereo) {
  const int32_t psg = PsgRenderSample(psgSynth);
  const int32_t scc = SccRenderSample(sccSynth);
  const int32_t opll = music ? FmRenderOpll() : 0;
  const int32_t msxAudio = audio ? FmRenderMsxAudio() : 0;
  if (stereo) {
    float left = 0.0f, right = 0.0f;
    bool anyLeft = false, anyRight = false;
    MixTerm(left, anyLeft, scc, mixGainScc);  // scc + opll
    MixTerm(left, anyLeft, opll, mixGainOpll);
    MixTerm(right, anyRight, psg, mixGainPsg);  // (psg + msxAudio) + scc
    MixTerm(right, anyRight, msxAudio, mixGainMsxAudio);
    MixTerm(right, anyRight, scc, mixGainScc);
    return Pack(MixedSample(left, anyLeft), MixedSample(right, anyRight));
  }
  float sum = 0.0f;  // ((psg + opll) + msxAudio) + scc
  bool any = false;
  MixTerm(sum, any, psg, mixGainPsg);
  MixTerm(sum, any, opll, mixGainOpll);
  MixTerm(sum, any, msxAudio, mixGainMsxAudio);
  MixTerm(sum, any, scc, mixGainScc);
  const int32_t mono = MixedSample(sum, any);
  return Pack(mono, mono);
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

  if (soundVerbose) std::printf("OK\n  Opening sound device...");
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
  if (soundVerbose) std::printf("OK\n  Obtained buffer of %d bytes...", audioBufferSamples);
  host->pauseAudio(0);
  if (soundVerbose) std::printf("OK\n");
  return granted;
}

void SoundReset() {
  if (!psgSynth) return;
  PsgReset(psgSynth);
  SccReset(sccSynth);
  FmReset();
  ReportMsxAudioInterrupt();
}

void SoundClose() {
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
void SoundAdvanceMsxAudioTimers(uint32_t cycles) {
  if (!msxAudioSynth) return;
  if (msxAudioSynth->timers.started) MsxAudioAdvanceTimers(msxAudioSynth, cycles);
  // Also reports what the slice's rendering changed (an end of sample).
  ReportMsxAudioInterrupt();
}

void SoundWriteScc(uint16_t address, uint8_t value) {
  if (!sccSynth) return;
  SoundCatchUp();
  SccWrite(sccSynth, address, value);
}

void SoundRenderFrames(uint8_t* stream, int frames) {
  const bool chips = psgSynth && sccSynth;
  const bool music = machineConfig.msxMusicEnabled != 0;
  const bool audio = machineConfig.msxAudioEnabled != 0;
  const bool stereo = machineConfig.stereoEnabled != 0;
  for (int i = 0; i < frames; ++i, stream += 4) {
    const uint32_t frame = chips ? MixFrame(music, audio, stereo) : 0;
    for (int b = 0; b < 4; ++b) stream[b] = static_cast<uint8_t>(frame >> (8 * b));
  }
}

void SoundCatchUp() {
  if (!psgSynth) return;
  const uint64_t now = CurrentCycle();
  if (soundClock.nextSampleCycle >= now) return;
  if (!deviceOpen && !soundCaptureDrain) {
    // Nobody listens: the clock runs on, the chips are not rendered.
    while (soundClock.nextSampleCycle < now) StepClock();
    return;
  }
  const bool music = machineConfig.msxMusicEnabled != 0;
  const bool audio = machineConfig.msxAudioEnabled != 0;
  const bool stereo = machineConfig.stereoEnabled != 0;
  while (soundClock.nextSampleCycle < now) {
    if (soundCaptureDrain && SoundRingFill() >= SoundRingFrames / 2) soundCaptureDrain();
    SoundRingPush(MixFrame(music, audio, stereo));
    StepClock();
  }
}

uint32_t SoundPacingFrames() {
  const uint32_t wanted = 2u * static_cast<uint32_t>(audioBufferSamples > 0 ? audioBufferSamples : 1);
  return wanted < SoundRingFrames / 2 ? wanted : SoundRingFrames / 2;
}

void AudioCallback(void*, uint8_t* stream, int length) {
  SoundRingDeviceRead(stream, static_cast<uint32_t>(length > 0 ? length / 4 : 0));
}
