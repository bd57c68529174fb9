// The PSG (AY-3-8910 type): three square-wave tones, noise and an envelope,
// rendered one output sample at a time in integer arithmetic.
#pragma once
#include <cstdint>

// The fields a state file holds.
struct PsgSaved {
  uint8_t registers[32];   // 0..15 are written, the rest stay as created
  int32_t toneCounter[3];  // bit 12: period elapsed
  int32_t levelCode[3];    // level register x 2: bit 5 envelope, bits 0..4 index
  int32_t tonePeriod[3];
  int32_t toneOutput[3];
  int32_t toneDisabled[3];
  int32_t noiseDisabled[3];
  uint32_t tickFraction;  // 24 fraction bits
  int32_t envelopeStep;   // 0..31
  uint32_t envelopeRunning;
  uint32_t envelopeDecaying;   // 1: level = 31 - step
  uint32_t envelopeContinue;   // envelopeRunning after the step wraps
  uint32_t envelopeAlternate;  // XORed into envelopeDecaying when the step wraps
  int32_t envelopePeriod;
  int32_t envelopeCounter;  // bit 16: period elapsed
  int32_t noiseShift;       // 17-bit shift register
  int32_t noiseCounter;     // bit 6: period elapsed
  int32_t noisePeriod;
};

// The chip: its saved fields and what the sound output chose for it.
struct PsgSynth : PsgSaved {
  const int32_t* volumeTable;  // 32 amplitudes, by level index
};

extern uint32_t psgClock;
extern int32_t psgSampleRate;
extern uint32_t psgTicksPerSample;  // chip ticks (clock / 16) per sample, 24 fraction bits

void PsgSetClock(uint32_t clock, int32_t rate);
PsgSynth* PsgCreate();
// Mode 1: the fine 32-step table; any other value: 16 levels held two steps each.
void PsgSelectVolumeTable(PsgSynth* psg, int mode);
void PsgReset(PsgSynth* psg);
void PsgWriteRegister(PsgSynth* psg, int reg, uint8_t value);
uint8_t PsgReadRegister(const PsgSynth* psg, int reg);
int16_t PsgRenderSample(PsgSynth* psg);
// The next `count` samples into out, as PsgRenderSample gives them one by
// one. False, with out untouched, when all of them are 0 as the chip is
// silent (every level 0).
bool PsgRenderBlock(PsgSynth* psg, int16_t* out, int count);
// Moves the chip on by `count` samples as rendering them would, without
// working out the samples: for a run that nobody listens to.
void PsgAdvance(PsgSynth* psg, int count);
void PsgDestroy(PsgSynth* psg);

// The PSG's part of a state file (psg_state.cpp): saved, read and checked
// into a staging copy, then applied once every part of the file is read.
class StateWriter;
class StateReader;
void SavePsgState(StateWriter& out);
void ReadPsgState(StateReader& in);
void ApplyPsgState();
void ResetPsgState();  // a file without the part: the chip as reset
