// OPLL (YM2413) FM synthesizer of MSX-MUSIC: nine two-operator channels, or
// six channels plus five rhythm instruments. Written through port 0x7C/0x7D.
#pragma once
#include <cstdint>

// One operator's instrument settings, decoded from an 8-byte patch.
struct OperatorPatch {
  int32_t totalLevel;
  int32_t feedback;
  int32_t sustained;
  int32_t multiple;
  int32_t attackRate;
  int32_t decayRate;
  int32_t sustainLevel;
  int32_t releaseRate;
  int32_t keyScaleRate;
  int32_t keyScaleLevel;
  int32_t tremolo;
  int32_t vibrato;
  int32_t halfWave;
};

// Envelope states of a slot.
enum OpllEnvState : uint32_t {
  kEnvIdle = 0,
  kEnvAttack = 1,
  kEnvDecay = 2,
  kEnvSustainHold = 3,
  kEnvSustain = 4,
  kEnvRelease = 5,
  kEnvFinished = 6,
};

// The fields of a slot that a state file holds.
struct OpllSlotSaved {
  int32_t isCarrier;
  int32_t feedbackValue;
  int32_t lastOutput;
  int32_t prevOutput;
  uint32_t phaseAcc;
  uint32_t phaseIncrement;
  uint32_t waveIndex;
  int32_t fnumber;
  int32_t block;
  int32_t channelVolume;
  int32_t sustainOn;
  int32_t levelOffset;
  int32_t rateKey;
  uint32_t envState;
  uint32_t envPhase;
  uint32_t envIncrement;
  uint32_t attenuationIndex;
};

// A slot: its saved fields and the tables it points into (a state file
// holds them as which patch and which wave).
struct OpllSlot : OpllSlotSaved {
  const OperatorPatch* operatorPatch;
  const uint16_t* waveShape;  // 512 entries
};

struct OpllChannelSaved {
  int32_t instrument;  // 0..18
  int32_t keyOn;
};

struct OpllChannel : OpllChannelSaved {
  OpllSlot* modulator;  // slots 2c and 2c + 1 of its chip
  OpllSlot* carrier;
};

// The chip-wide fields a state file holds.
struct OpllSaved {
  uint8_t registers[64];
  uint8_t slotWasOn[18];
  int32_t rhythmMode;
  uint32_t vibratoPhase;
  int32_t vibratoValue;
  uint32_t tremoloPhase;
  int32_t tremoloValue;
  uint32_t noiseSeed;
  uint32_t whiteNoiseLevel;
  uint32_t noisePhaseA, noiseStepA, noiseLevelA;
  uint32_t noisePhaseB, noiseStepB, noiseLevelB;
  OperatorPatch patches[38];  // modulator and carrier of instruments 0..18
};

// The chip: the saved fields, the channels and slots (each split the same
// way) and what rendering works out.
struct OpllSynth : OpllSaved {
  OpllChannel channels[9];
  OpllSlot slots[18];
  // Counted by every register write. Rendering keeps the set of melodic
  // channels it may skip (bit c for channel c) as of skipWrites writes: only
  // a register write can make a skipped channel sound again.
  uint32_t registerWrites;
  uint32_t skipWrites;
  uint32_t skipChannels;
};

// Builds the module-wide tables for a chip clock and an output rate.
void OpllBuildTables(uint32_t clock, uint32_t rate);
// Allocates, resets and loads an instance; nullptr when memory runs out.
OpllSynth* OpllCreate();
void OpllLoadPatches(OpllSynth* synth);
void OpllReset(OpllSynth* synth);
void OpllWriteRegister(OpllSynth* synth, uint32_t reg, uint32_t value);
int16_t OpllRenderSample(OpllSynth* synth);
// The next `count` samples into out, as OpllRenderSample gives them one by
// one. False, with out untouched, when the chip is silent throughout (no
// channel to compute, no rhythm): only its modulators and noise move on.
bool OpllRenderBlock(OpllSynth* synth, int16_t* out, int count);
void OpllDestroy(OpllSynth* synth);

// Read access to the module tables, for tests and tools.
struct OpllTables {
  const int32_t* pitchModulation;       // 256
  const int32_t* amplitudeModulation;   // 256
  const int16_t* decibelToLinear;       // 1024
  const int32_t* attackCurve;           // 128
  const uint16_t* fullSine;             // 512
  const uint16_t* halfSine;             // 512
  const OperatorPatch* builtinPatches;  // 38
  uint32_t pitchModulatorSpeed;
  uint32_t amplitudeModulatorSpeed;
};
OpllTables OpllGetTables();
uint32_t OpllPhaseIncrement(int fnumber, int block, int multiple);
uint32_t OpllAttackIncrement(int rate, int rateKey);
uint32_t OpllDecayIncrement(int rate, int rateKey);
uint32_t OpllNoiseIncrement(int fnumber, int block);
int32_t OpllLevel(int fnumber, int block, int level, int keyScaleLevel);
int32_t OpllRateKey(int fnumber, int block, int keyScaleRate);

// The OPLL's part of a state file (opll_state.cpp), saved, read and applied
// as the PSG's.
class StateWriter;
class StateReader;
void SaveOpllState(StateWriter& out);
void ReadOpllState(StateReader& in);
void ApplyOpllState();
void ResetOpllState();
