// Audio output: the device, the mixer and the bus entry points of the chips.
#pragma once
#include <cstdint>

struct PsgSynth;
struct SccSynth;
struct OpllSynth;
struct MsxAudioSynth;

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
void SoundClose();

// Bus entry points, one forward each to a synthesizer. Writes hold the host's
// audio lock, so they never race the audio thread's rendering.
void SoundWriteOpll(uint8_t reg, uint8_t value);
void SoundWritePsg(uint8_t reg, uint8_t value);
uint8_t SoundReadPsg(uint8_t reg);
void SoundWriteMsxAudio(int port, uint8_t value);
uint8_t SoundReadMsxAudio(int port);
void SoundWriteScc(uint16_t address, uint8_t value);

// Emulated time passing for the MSX-AUDIO interval timers, in processor cycles.
void SoundAdvanceMsxAudioTimers(uint32_t cycles);
// Where the MSX-AUDIO chip's interrupt request goes, called on the emulation
// thread whenever it changes: the machine wires it to the processor's
// interrupt line. Empty: the request goes nowhere.
extern void (*msxAudioInterruptHook)(bool requested);

// The audio device's callback: fills length bytes with 16-bit little-endian
// stereo frames (the host holds its audio lock while it runs).
void AudioCallback(void* userData, uint8_t* stream, int length);
// The mixer behind AudioCallback: renders `frames` stereo frames into stream
// (4 bytes each). The headless capture calls it on the emulation thread.
void SoundRenderFrames(uint8_t* stream, int frames);
