#include "sound/sound.h"

#include <cstdio>

#include "sound/msx_audio.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"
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

void LockAudio() {
  if (host) host->lockAudio();
}
void UnlockAudio() {
  if (host) host->unlockAudio();
}

// Truncates toward zero and saturates to the 16-bit range, so that a loud sum
// clips rather than wrapping into a full-scale click.
inline int32_t ToSample(float value) {
  int32_t sample = static_cast<int32_t>(value);
  if (sample > 32767) sample = 32767;
  if (sample < -32768) sample = -32768;
  return sample;
}

inline void Store(uint8_t* out, int32_t sample) {
  out[0] = static_cast<uint8_t>(sample & 0xFF);
  out[1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
}

void DestroySynthesizers() {
  FmClose();
  ReportMsxAudioInterrupt();
  PsgDestroy(psgSynth);
  SccDestroy(sccSynth);
  psgSynth = nullptr;
  sccSynth = nullptr;
  soundSampleRate = 0;
}

}  // namespace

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

  if (soundVerbose) std::printf("OK\n  Opening sound device...");
  audioBufferSamples = machineConfig.audioBufferSamples & 0xFFFF;
  int samples = audioBufferSamples;
  const int granted = host ? host->openAudio(rate, &samples, AudioCallback) : 0;
  if (granted <= 0) return 0;
  audioBufferSamples = samples;
  if (soundVerbose) std::printf("OK\n  Obtained buffer of %d bytes...", audioBufferSamples);
  host->pauseAudio(0);
  if (soundVerbose) std::printf("OK\n");
  return granted;
}

void SoundReset() {
  if (!psgSynth) return;
  LockAudio();
  PsgReset(psgSynth);
  SccReset(sccSynth);
  FmReset();
  UnlockAudio();
  ReportMsxAudioInterrupt();
}

void SoundClose() {
  if (host) host->closeAudio();
  DestroySynthesizers();
}

void SoundWriteOpll(uint8_t reg, uint8_t value) {
  LockAudio();
  FmWriteOpll(reg, value);
  UnlockAudio();
}

void SoundWritePsg(uint8_t reg, uint8_t value) {
  if (!psgSynth) return;
  LockAudio();
  PsgWriteRegister(psgSynth, reg, value);
  UnlockAudio();
}

// Register contents are only written by the emulation thread, so a read needs
// no lock.
uint8_t SoundReadPsg(uint8_t reg) { return psgSynth ? PsgReadRegister(psgSynth, reg) : 0xFF; }

void SoundWriteMsxAudio(int port, uint8_t value) {
  LockAudio();
  FmWriteMsxAudio(port, value);
  UnlockAudio();
  ReportMsxAudioInterrupt();
}

uint8_t SoundReadMsxAudio(int port) {
  LockAudio();
  const uint8_t value = FmReadMsxAudio(port);
  UnlockAudio();
  ReportMsxAudioInterrupt();
  return value;
}

// The timers and the status flags are the emulation thread's alone: the
// audio thread never looks at them, so no lock.
void SoundAdvanceMsxAudioTimers(uint32_t cycles) {
  if (!msxAudioSynth) return;
  MsxAudioAdvanceTimers(msxAudioSynth, cycles);
  ReportMsxAudioInterrupt();
}

void SoundWriteScc(uint16_t address, uint8_t value) {
  if (!sccSynth) return;
  LockAudio();
  SccWrite(sccSynth, address, value);
  UnlockAudio();
}

void SoundRenderFrames(uint8_t* stream, int frames) {
  if (!psgSynth || !sccSynth) {
    for (int i = 0; i < 4 * frames; ++i) stream[i] = 0;
    return;
  }
  const bool music = machineConfig.msxMusicEnabled != 0;
  const bool audio = machineConfig.msxAudioEnabled != 0;
  const bool stereo = machineConfig.stereoEnabled != 0;
  for (int i = 0; i < frames; ++i, stream += 4) {
    const float psg = static_cast<float>(PsgRenderSample(psgSynth)) * mixGainPsg;
    const float scc = static_cast<float>(SccRenderSample(sccSynth)) * mixGainScc;
    const float opll = music ? static_cast<float>(FmRenderOpll()) * mixGainOpll : 0.0f;
    const float msxAudio = audio ? static_cast<float>(FmRenderMsxAudio()) * mixGainMsxAudio : 0.0f;
    if (stereo) {
      Store(stream, ToSample(scc + opll));
      Store(stream + 2, ToSample((psg + msxAudio) + scc));
    } else {
      const int32_t mono = ToSample(((psg + opll) + msxAudio) + scc);
      Store(stream, mono);
      Store(stream + 2, mono);
    }
  }
}

void AudioCallback(void*, uint8_t* stream, int length) { SoundRenderFrames(stream, length / 4); }
