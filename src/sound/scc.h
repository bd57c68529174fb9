// The SCC: five wave-table channels of 32 signed 8-bit samples, each with a
// 12-bit period and a 4-bit volume, memory-mapped in a cartridge slot.
#pragma once
#include <cstdint>

// The fields a state file holds.
struct SccSaved {
  uint32_t phaseStep[5];  // phase increment per output sample; 0 halts
  uint8_t deformation;    // last value of the deformation register
  int8_t waveform[5][32];
  uint32_t phase[5];          // bits 22..26 sample position, bit 27 wrap flag
  uint32_t period[5];         // 12 bits
  uint32_t volume[5];         // 4 bits
  uint32_t waveOffset[5];     // rotation offset, 0..31
  uint32_t channelEnable;     // bit k enables channel k
  uint32_t freqLow8Only;      // deformation bit 1
  uint32_t freqHigh4Only;     // deformation bit 0
  uint32_t resetPhaseOnFreq;  // deformation bit 5
  uint32_t rotateMask[5];     // 31 while rotating (and writes are blocked), else 0
};

// The chip: its saved fields and what is worked out from them.
struct SccSynth : SccSaved {
  // Worked out from the fields above by SccRefreshLiveChannels: bit k set
  // while channel k is enabled and not halted and silent.
  uint32_t liveChannels;
};

extern uint32_t sccPhaseBase;  // clock x 2^22 / rate

void SccSetClock(uint32_t clock, int32_t rate);
SccSynth* SccCreate();
void SccReset(SccSynth* scc);
void SccWrite(SccSynth* scc, uint16_t address, uint8_t value);
// What a read at 0x9800 + offset gives: the waveforms of channels 0-3 at
// 0x00-0x7F and of channel 4 at 0xA0-0xBF; the write-only registers read
// 0xFF. In the SCC-I's own mode (at 0xB800) the five waveforms are at
// 0x00-0x9F.
uint8_t SccRead(const SccSynth* scc, uint8_t offset, bool sccIMode = false);
int16_t SccRenderSample(SccSynth* scc);
// The next `count` samples into out; false, with out untouched, when no
// channel is live (all of them 0, nothing moves).
bool SccRenderBlock(SccSynth* scc, int16_t* out, int count);
// Moves the chip on by `count` samples as rendering them would, without
// working out the samples: for a run that nobody listens to.
void SccAdvance(SccSynth* scc, int count);
// Works liveChannels out again; called after anything sets the fields.
void SccRefreshLiveChannels(SccSynth* scc);
void SccDestroy(SccSynth* scc);

// The SCC's part of a state file (scc_state.cpp), saved, read and applied
// as the PSG's.
class StateWriter;
class StateReader;
void SaveSccState(StateWriter& out);
void ReadSccState(StateReader& in);
void ApplySccState();
void ResetSccState();
