// Audio output: the device, the mixer and the bus entry points of the chips.
#pragma once
#include <atomic>
#include <cstdint>

#include "cpu/z80.h"
#include "sound/msx_audio.h"

struct PsgSynth;
struct SccSynth;
struct OpllSynth;

constexpr uint32_t SoundChipClock = 3579545;  // the Z80 clock; every chip derives its timing from it

extern PsgSynth* psgSynth;
extern SccSynth* sccSynth;
extern OpllSynth* opllSynth;
extern MsxAudioSynth* msxAudioSynth;
extern float mixGainPsg, mixGainScc, mixGainOpll, mixGainMsxAudio;
extern int32_t audioBufferSamples;  // wanted device buffer in frames; the granted length after open
extern int32_t soundSampleRate;     // the rate the chips render at; 0 while closed
extern int32_t soundVerbose;

// Builds the synthesizers and opens the host's audio device. Returns the
// device's rate, or 0 when there is no device (the chips still exist when
// the rate was valid) or the rate is not positive.
int SoundOpen(int rate, int verbose);
void SoundReset();
// Renders what is still owed (a capture drains it), then closes the device
// and frees the synthesizers.
void SoundClose();

// Bus entry points, one forward each to a synthesizer. Each first brings the
// sound up to the processor's current cycle (SoundCatchUp), so that the write
// is heard from the cycle it happens on.
void SoundWriteOpll(uint8_t reg, uint8_t value);
void SoundWritePsg(uint8_t reg, uint8_t value);
uint8_t SoundReadPsg(uint8_t reg);
void SoundWriteMsxAudio(int port, uint8_t value);
uint8_t SoundReadMsxAudio(int port);
void SoundWriteScc(uint16_t address, uint8_t value);
// What the SCC gives a read at 0x9800 + offset, or at 0xB800 + offset in
// the SCC-I's own mode (0xFF without the chip).
uint8_t SoundReadScc(uint8_t offset, bool sccIMode = false);

// Emulated time passing for the MSX-AUDIO interval timers, in processor
// cycles. Inline, as the timers mostly stand still: then there is nothing to
// count and nothing new to report (rendering never changes the chip's status).
void SoundRunMsxAudioTimers(uint32_t cycles);
inline void SoundAdvanceMsxAudioTimers(uint32_t cycles) {
  if (msxAudioSynth && msxAudioSynth->timers.started) SoundRunMsxAudioTimers(cycles);
}
// Where the MSX-AUDIO chip's interrupt request goes, called on the emulation
// thread whenever it changes: the machine wires it to the processor's
// interrupt line. Empty: the request goes nowhere.
extern void (*msxAudioInterruptHook)(bool requested);
// After a state is loaded: takes the MSX-AUDIO interrupt request as the
// loaded chip holds it, without reporting it; returns it.
bool SoundResyncMsxAudioInterrupt();

// The audio device's callback: fills length bytes with 16-bit little-endian
// stereo frames from the sound ring, and touches nothing else.
void AudioCallback(void* userData, uint8_t* stream, int length);
// What the device plays, set by the user: the volume in percent (0 mutes),
// and while fast-forwarding, silence with the ring emptied at each callback.
// Captures are not changed by either.
extern std::atomic<int> soundDeviceVolume;
extern std::atomic<bool> soundDeviceDiscard;
// The mixer: renders `frames` stereo frames (4 bytes each) from the chips as
// they stand, outside emulated time (benchmarks, tests).
void SoundRenderFrames(uint8_t* stream, int frames);

// Emulated time of the sound: sample k of the output falls on processor
// cycle k x SoundChipClock / soundSampleRate, counted from the open. The
// whole of the timing a resumed machine needs.
struct SoundClock {
  uint64_t sliceStartCycle;     // processor cycles before the running slice
  uint64_t nextSampleCycle;     // the cycle the next sample falls on ...
  uint32_t nextSampleFraction;  // ... plus this many soundSampleRate-ths of a cycle
};
extern SoundClock soundClock;

// Set by a capture that drains the sound ring on the emulation thread (the
// headless WAV capture): rendering then goes on without a device, and the
// drain is called whenever the ring is half full. Without a device or a
// drain nothing is mixed, but the chips move on just the same.
extern void (*soundCaptureDrain)();

// The samples owed: every sample before soundOwedCycle (the latest slice end
// or chip access) is due in the ring, but the slice end renders them only in
// runs, once soundRunCycle has passed. Until then nothing the machine can see
// depends on them: the chips change only at their writes and resets, which
// render what is owed first, and rendering changes nothing the processor
// reads (the MSX-AUDIO status catches up before it is read).
extern uint64_t soundOwedCycle;
extern uint64_t soundRunCycle;

// Renders every sample that falls before the processor's current cycle into
// the sound ring.
void SoundCatchUp();
// Renders every sample owed: before a state is saved or loaded, and wherever
// the ring must hold all of emulated time so far (the end of a run, a
// capture's drain).
void SoundFlush();
// The processor's slice end: owes the samples up to it and starts the clock's
// next slice. Called before the scanline handler sets the next slice's
// length; inline, as most slice ends only note the time.
inline void SoundSliceEnd(const Z80State& state) {
  const int64_t inSlice = static_cast<int64_t>(state.sliceLength) - state.cyclesLeft;
  const uint64_t end = soundClock.sliceStartCycle + static_cast<uint64_t>(inSlice > 0 ? inSlice : 0);
  if (end > soundOwedCycle) soundOwedCycle = end;
  if (end > soundRunCycle) SoundFlush();
  soundClock.sliceStartCycle += static_cast<uint64_t>(state.sliceLength > 0 ? state.sliceLength : 0);
}
// Ring fill above which the front end waits for the device before the next
// frame: two device buffers.
uint32_t SoundPacingFrames();

// The sound clock's part of a state file (sound_state.cpp): where the next
// sample falls, so that a resumed run's samples line up with the saved
// run's. The ring's content is the device's and is not saved.
class StateWriter;
class StateReader;
void SaveSoundClockState(StateWriter& out);
void ReadSoundClockState(StateReader& in);
void ApplySoundClockState();
