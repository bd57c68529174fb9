// MSX-AUDIO (Y8950): nine two-operator FM channels or six plus five rhythm
// instruments, a status register, and the ADPCM unit. Ports 0xC0/0xC1.
#pragma once
#include <cstdint>

struct AdpcmUnit;

// The fields of an operator that a state file holds.
struct AudioSlotSaved {
  int32_t baseAttenuation;
  int32_t totalAttenuation;
  int32_t ksrShift;
  uint32_t sustainTarget;
  int32_t kslShift;
  int32_t rateKeyIndex;
  uint32_t freqMultiplier;
  uint32_t phaseCounter;
  uint32_t counterStep;
  int32_t holdSustain;
  int32_t envMode;  // 0 release or off, 1 decay or sustain, 2 attack
  uint32_t envCounter;
  uint32_t envEnd;
  uint32_t envSpeed;
  uint32_t attackSpeed;
  uint32_t decaySpeed;
  uint32_t releaseSpeed;
  int32_t amOn;
  int32_t vibOn;
};

// An operator: its saved fields and the rate rows it reads (a state file
// holds them as where they start in the chip's tables).
struct AudioSlot : AudioSlotSaved {
  const int32_t* attackRow;
  const int32_t* decayRow;
  const int32_t* releaseRow;
};

enum AudioEnvMode : int32_t { kAudioRelease = 0, kAudioDecay = 1, kAudioAttack = 2 };
// Where a modulator's output goes.
enum AudioModTarget : uint8_t { kToCarrier = 0, kToOutput = 1 };

struct AudioChannelSaved {
  int32_t additive;
  int32_t feedbackShift;  // 0 = no feedback
  uint8_t modTarget;
  int32_t modHistory[2];  // [0] newer, [1] older
  uint32_t blockFnum;     // block in bits 10..12, F-number in 0..9
  int32_t keyCode;
  uint32_t baseStep;
  int32_t keyScaleBase;
  int32_t keyIsOn;
};

struct AudioChannel : AudioChannelSaved {
  AudioSlot modulator;
  AudioSlot carrier;
};

// The two interval timers: timer 1 counts up from register 0x02 in steps of
// 80 us, timer 2 from register 0x03 in steps of 320 us; register 0x04 starts
// them. They run on the processor's clock, in emulated time.
struct MsxAudioTimers {
  uint8_t preset[2];       // registers 0x02 and 0x03
  uint8_t started;         // bit 0 timer 1, bit 1 timer 2
  uint32_t cyclesLeft[2];  // processor cycles to each running timer's next overflow
};

// The chip-wide fields a state file holds.
struct MsxAudioSaved {
  uint8_t addressLatch;
  uint8_t statusByte;       // bit 7 interrupt request, 6 timer 1, 5 timer 2, 4 end of sample, 3 buffer ready
  uint8_t statusMask;       // the flags register 0x04 lets rise
  uint8_t endOfSampleSeen;  // the ADPCM unit's end-of-sample as last looked at
  uint8_t modeByte;
  uint8_t rhythmBits;
  uint32_t amCounter, amStep, vibCounter, vibStep;
  uint32_t noiseSeed;  // rhythm noise generator, fixed seed at reset
  MsxAudioTimers timers;
};

// The chip: the saved fields, the channels (split the same way), the tables
// of its clock and rate, the depth tables that register 0xBD chooses (a
// state file holds which), the ADPCM unit and what rendering works out.
struct MsxAudioSynth : MsxAudioSaved {
  int chipType;  // bit 1: the ADPCM unit exists
  double freqBase;
  int32_t attackSpeedTable[76];
  int32_t decaySpeedTable[76];
  uint32_t fnumStepTable[1024];
  const int32_t* amDepthTable;
  const int32_t* vibDepthTable;
  AudioChannel channels[9];
  AdpcmUnit* adpcmUnit;
  // Counted by every port write and reset. Rendering keeps the set of
  // melodic channels it may skip (bit c for channel c) as of skipWrites:
  // only a write or a reset can make a skipped channel sound again.
  uint32_t registerWrites;
  uint32_t skipWrites;
  uint32_t skipChannels;
};

// type 14, clock 3579545, the output rate and 256 KB on the MSX-AUDIO cartridge.
MsxAudioSynth* MsxAudioCreate(int type, uint32_t clock, uint32_t rate, uint32_t memoryKb);
void MsxAudioReset(MsxAudioSynth* synth);
void MsxAudioWritePort(MsxAudioSynth* synth, int port, uint8_t value);
uint8_t MsxAudioReadPort(MsxAudioSynth* synth, int port);
int16_t MsxAudioRenderSample(MsxAudioSynth* synth);
// The next `count` samples into out, as MsxAudioRenderSample gives them one
// by one. False, with out untouched, when the chip is silent throughout (no
// channel, rhythm or ADPCM to render): only its modulators move on.
bool MsxAudioRenderBlock(MsxAudioSynth* synth, int16_t* out, int count);
// Emulated time passing for the interval timers: `cycles` processor cycles.
void MsxAudioAdvanceTimers(MsxAudioSynth* synth, uint32_t cycles);
// The chip's interrupt request output, held while a flag is up.
inline bool MsxAudioInterruptRequested(const MsxAudioSynth* synth) { return synth->statusByte & 0x80; }
void MsxAudioDestroy(MsxAudioSynth* synth);

// Read access to the shared tables, for tests and tools.
struct MsxAudioTables {
  const int32_t* levelTable;      // 16384
  const int32_t* sineTable;       // 2048 offsets into the level table
  const int32_t* envelopeCurve;   // 8193
  const int32_t* tremoloShallow;  // 512
  const int32_t* tremoloDeep;
  const int32_t* vibratoShallow;
  const int32_t* vibratoDeep;
};
MsxAudioTables MsxAudioGetTables();

// The MSX-AUDIO part of a state file with the ADPCM unit and its sample
// memory (msx_audio_state.cpp), saved, read and applied as the PSG's.
class StateWriter;
class StateReader;
void SaveMsxAudioState(StateWriter& out);
void ReadMsxAudioState(StateReader& in);
void ApplyMsxAudioState();
void ResetMsxAudioState();
