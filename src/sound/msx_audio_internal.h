// MSX-AUDIO tables shared by all instances.
#pragma once
#include <cstdint>

#include "sound/msx_audio.h"

struct MsxAudioTableSet {
  int32_t levelTable[16384];
  int32_t sineTable[2048];
  int32_t envelopeCurve[8193];
  int32_t tremoloShallow[512];
  int32_t tremoloDeep[512];
  int32_t vibratoShallow[512];
  int32_t vibratoDeep[512];
};

extern MsxAudioTableSet msxAudioTables;
// The rate row of rate 0: no envelope movement.
extern const int32_t msxAudioZeroRateRow[16];

// Raises status flags (only those the flag control lets through) and the
// interrupt request with them.
void MsxAudioSetStatusFlags(MsxAudioSynth* synth, uint8_t flags);
// Registers 0x02, 0x03 and the start bits of 0x04.
void MsxAudioWriteTimerRegister(MsxAudioTimers* timers, uint8_t reg, uint8_t value);
