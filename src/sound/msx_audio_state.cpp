// The MSX-AUDIO part of a state file: ports, status, every operator's phase
// and envelope, the rhythm noise, and the ADPCM unit with its sample memory.
#include <cstring>
#include <vector>

#include "sound/adpcm.h"
#include "sound/msx_audio.h"
#include "sound/msx_audio_internal.h"
#include "sound/sound.h"
#include "support/state_stream.h"

namespace {

// The rate rows of an operator, saved as where they start: 0 the row of
// rate 0, else 1 + the offset in the instance's attack or decay table.
struct SlotRows {
  uint8_t attack, decay, release;
};

// The saved fields, and what the pointers are saved as.
struct StagedAudio {
  bool present;
  MsxAudioSaved synth;
  AudioChannelSaved channels[9];
  AudioSlotSaved slots[9][2];  // modulator, carrier
  SlotRows rows[9][2];
  bool deepTremolo, deepVibrato;
  bool adpcmPresent;
  AdpcmSaved adpcm;
  std::vector<uint8_t> memory;
};
StagedAudio staged;

constexpr int RowTableSize = sizeof(MsxAudioSynth::attackSpeedTable) / sizeof(MsxAudioSynth::attackSpeedTable[0]);

uint8_t RowCode(const int32_t* row, const int32_t* table) {
  if (row >= table && row < table + RowTableSize) return static_cast<uint8_t>(1 + (row - table));
  return 0;
}

// A row is read 16 entries on from its start (rate key 0-15).
uint8_t ReadRowCode(StateReader& in) {
  const uint8_t code = in.Get8();
  if (code > RowTableSize - 16 + 1) in.Fail("MSX-AUDIO rate out of range");
  return code;
}

const int32_t* RowAt(uint8_t code, const int32_t* table) { return code == 0 ? msxAudioZeroRateRow : table + code - 1; }

void SaveSlot(StateWriter& out, const AudioSlot& op, const MsxAudioSynth& s) {
  out.Put8(RowCode(op.attackRow, s.attackSpeedTable));
  out.Put8(RowCode(op.decayRow, s.decaySpeedTable));
  out.Put8(RowCode(op.releaseRow, s.decaySpeedTable));
  for (int32_t value : {op.baseAttenuation, op.totalAttenuation, op.ksrShift, op.kslShift, op.rateKeyIndex})
    out.PutSigned(value);
  for (uint32_t value : {op.sustainTarget, op.freqMultiplier, op.phaseCounter, op.counterStep}) out.Put32(value);
  out.PutSigned(op.holdSustain);
  out.PutSigned(op.envMode);
  for (uint32_t value : {op.envCounter, op.envEnd, op.envSpeed, op.attackSpeed, op.decaySpeed, op.releaseSpeed})
    out.Put32(value);
  out.PutSigned(op.amOn);
  out.PutSigned(op.vibOn);
}

void ReadSlot(StateReader& in, AudioSlotSaved& op, SlotRows& rows) {
  rows.attack = ReadRowCode(in);
  rows.decay = ReadRowCode(in);
  rows.release = ReadRowCode(in);
  // Attenuations index the level table past the sine's offsets.
  op.baseAttenuation = in.GetSignedInRange(0, 4096, "MSX-AUDIO attenuation out of range");
  op.totalAttenuation = in.GetSignedInRange(0, 4096, "MSX-AUDIO attenuation out of range");
  op.ksrShift = in.GetSignedInRange(0, 31, "MSX-AUDIO key scale out of range");
  op.kslShift = in.GetSignedInRange(0, 31, "MSX-AUDIO key scale out of range");
  op.rateKeyIndex = in.GetSignedInRange(0, 15, "MSX-AUDIO rate key out of range");
  op.sustainTarget = in.Get32();
  op.freqMultiplier = in.Get32();
  op.phaseCounter = in.Get32();
  op.counterStep = in.Get32();
  op.holdSustain = in.GetSigned() ? 1 : 0;
  op.envMode = in.GetSignedInRange(kAudioRelease, kAudioAttack, "MSX-AUDIO envelope mode out of range");
  op.envCounter = in.Get32();
  op.envEnd = in.Get32();
  op.envSpeed = in.Get32();
  op.attackSpeed = in.Get32();
  op.decaySpeed = in.Get32();
  op.releaseSpeed = in.Get32();
  op.amOn = in.GetSigned() ? 1 : 0;
  op.vibOn = in.GetSigned() ? 1 : 0;
}

void SaveAdpcm(StateWriter& out, const AdpcmUnit& u) {
  out.PutBytes(u.adpcmRegs, sizeof u.adpcmRegs);
  for (uint8_t value : {u.playControl, u.playing, u.endOfSample, u.lastByte}) out.Put8(value);
  for (int32_t value : {u.outputRange, u.addressShift, u.dummyReads}) out.PutSigned(value);
  for (uint32_t value : {u.nibbleAddress, u.stepFraction, u.stepSize, u.startAddress, u.stopAddress}) out.Put32(value);
  for (int32_t value : {u.readOffset, u.writeOffset, u.deltaN, u.volumeValue, u.predictor, u.stepScale, u.currentLevel,
                        u.volumeStep, u.smoothed, u.slope})
    out.PutSigned(value);
  out.Put32(u.memorySize);
  // Sample memory that no program has filled is saved as one flag.
  bool empty = true;
  for (uint32_t i = 0; i < u.memorySize && empty; ++i) empty = u.memory[i] == 0;
  out.PutBool(!empty);
  if (!empty) out.PutBytes(u.memory, u.memorySize);
}

// Every memory access of the unit checks its address against the memory
// size, so the addresses need no range here. The playback values get the
// ranges the chip's own registers give them (sample rates from 8192 Hz: a
// step below 2^19), within which the decoder's arithmetic cannot overflow
// and a sample decodes at most a few nibbles.
void ReadAdpcm(StateReader& in, AdpcmSaved& u, std::vector<uint8_t>& memory, uint32_t liveSize) {
  constexpr uint32_t StepLimit = (1u << 19) - 1;
  constexpr int32_t VolumeLimit = 255 * 8;
  in.GetBytes(u.adpcmRegs, sizeof u.adpcmRegs);
  for (uint8_t* field : {&u.playControl, &u.playing, &u.endOfSample, &u.lastByte}) *field = in.Get8();
  u.outputRange = in.GetSignedInRange(AdpcmOutputRange, AdpcmOutputRange, "ADPCM output range out of range");
  u.addressShift = in.GetSignedInRange(0, 8, "ADPCM address shift out of range");
  u.dummyReads = in.GetSigned();
  u.nibbleAddress = in.Get32();
  u.stepFraction = in.GetInRange(0, 0x10000, "ADPCM step fraction out of range");
  u.stepSize = in.GetInRange(0, StepLimit, "ADPCM step size out of range");
  u.startAddress = in.Get32();
  u.stopAddress = in.Get32();
  u.readOffset = in.GetSigned();
  u.writeOffset = in.GetSigned();
  u.deltaN = in.GetSignedInRange(0, 0xFFFF, "ADPCM delta-N out of range");
  u.volumeValue = in.GetSignedInRange(0, VolumeLimit, "ADPCM volume out of range");
  u.predictor = in.GetSignedInRange(-32768, 32767, "ADPCM predictor out of range");
  u.stepScale = in.GetSignedInRange(127, 24576, "ADPCM step scale out of range");
  u.currentLevel = in.GetSigned();
  u.volumeStep = in.GetSignedInRange(0, VolumeLimit * static_cast<int32_t>(StepLimit >> 16) + VolumeLimit,
                                     "ADPCM volume step out of range");
  u.smoothed = in.GetSignedInRange(-32768, 32767, "ADPCM level out of range");
  u.slope = in.GetSigned();
  const uint32_t size = in.Get32();
  if (size != liveSize) {
    in.Fail("the ADPCM sample memory has another size");
    return;
  }
  memory.assign(size, 0);
  if (in.GetBool()) in.GetBytes(memory.data(), size);
}

// Everything of a chip that is not saved, from what is: each operator's rate
// rows, the depth tables, and the channels that rendering may skip (worked
// out again at the next sample). The tables of the clock and rate, the ADPCM
// unit's memory and rate stay as the chip was made.
void RebuildMsxAudio(MsxAudioSynth& s) {
  s.amDepthTable = staged.deepTremolo ? msxAudioTables.tremoloDeep : msxAudioTables.tremoloShallow;
  s.vibDepthTable = staged.deepVibrato ? msxAudioTables.vibratoDeep : msxAudioTables.vibratoShallow;
  for (int c = 0; c < 9; ++c) {
    AudioSlot* ops[2] = {&s.channels[c].modulator, &s.channels[c].carrier};
    for (int k = 0; k < 2; ++k) {
      const SlotRows& rows = staged.rows[c][k];
      ops[k]->attackRow = RowAt(rows.attack, s.attackSpeedTable);
      ops[k]->decayRow = RowAt(rows.decay, s.decaySpeedTable);
      ops[k]->releaseRow = RowAt(rows.release, s.decaySpeedTable);
    }
  }
  s.skipWrites = s.registerWrites - 1;
}

}  // namespace

void SaveMsxAudioState(StateWriter& out) {
  const MsxAudioSynth* s = msxAudioSynth;
  out.PutBool(s != nullptr);
  if (!s) return;
  for (uint8_t value : {s->addressLatch, s->statusByte, s->statusMask, s->modeByte, s->rhythmBits}) out.Put8(value);
  out.Put8(s->endOfSampleSeen);
  for (uint8_t value : {s->timers.preset[0], s->timers.preset[1], s->timers.started}) out.Put8(value);
  for (uint32_t value : {s->timers.cyclesLeft[0], s->timers.cyclesLeft[1]}) out.Put32(value);
  out.PutBool(s->amDepthTable == msxAudioTables.tremoloDeep);
  out.PutBool(s->vibDepthTable == msxAudioTables.vibratoDeep);
  for (uint32_t value : {s->amCounter, s->amStep, s->vibCounter, s->vibStep, s->noiseSeed}) out.Put32(value);
  for (const AudioChannel& ch : s->channels) {
    SaveSlot(out, ch.modulator, *s);
    SaveSlot(out, ch.carrier, *s);
    for (int32_t value : {ch.additive, ch.feedbackShift}) out.PutSigned(value);
    out.Put8(ch.modTarget);
    for (int32_t value : {ch.modHistory[0], ch.modHistory[1]}) out.PutSigned(value);
    out.Put32(ch.blockFnum);
    out.PutSigned(ch.keyCode);
    out.Put32(ch.baseStep);
    out.PutSigned(ch.keyScaleBase);
    out.PutSigned(ch.keyIsOn);
  }
  out.PutBool(s->adpcmUnit != nullptr);
  if (s->adpcmUnit) SaveAdpcm(out, *s->adpcmUnit);
}

void ReadMsxAudioState(StateReader& in) {
  staged.present = in.GetBool();
  if (!staged.present) return;
  MsxAudioSaved& s = staged.synth;
  for (uint8_t* field : {&s.addressLatch, &s.statusByte, &s.statusMask, &s.modeByte, &s.rhythmBits}) *field = in.Get8();
  s.endOfSampleSeen = in.Get8() ? 1 : 0;
  for (uint8_t* field : {&s.timers.preset[0], &s.timers.preset[1], &s.timers.started}) *field = in.Get8();
  s.timers.started &= 0x03;
  // A running timer's count is at most one whole period of timer 2.
  for (uint32_t& left : s.timers.cyclesLeft) {
    left = in.Get32();
    if (left > 256u * 1152u) in.Fail("MSX-AUDIO timer out of range");
  }
  staged.deepTremolo = in.GetBool();
  staged.deepVibrato = in.GetBool();
  for (uint32_t* field : {&s.amCounter, &s.amStep, &s.vibCounter, &s.vibStep, &s.noiseSeed}) *field = in.Get32();
  for (int c = 0; c < 9; ++c) {
    AudioChannelSaved& ch = staged.channels[c];
    ReadSlot(in, staged.slots[c][0], staged.rows[c][0]);
    ReadSlot(in, staged.slots[c][1], staged.rows[c][1]);
    ch.additive = in.GetSigned() ? 1 : 0;
    ch.feedbackShift = in.GetSignedInRange(0, 31, "MSX-AUDIO feedback out of range");
    ch.modTarget = in.Get8() ? kToOutput : kToCarrier;
    ch.modHistory[0] = in.GetSigned();
    ch.modHistory[1] = in.GetSigned();
    ch.blockFnum = in.Get32() & 0x1FFF;
    ch.keyCode = in.GetSignedInRange(0, 15, "MSX-AUDIO key code out of range");
    ch.baseStep = in.Get32();
    ch.keyScaleBase = in.GetSigned();
    ch.keyIsOn = in.GetSigned() ? 1 : 0;
  }
  staged.adpcmPresent = in.GetBool();
  const uint32_t liveSize = msxAudioSynth && msxAudioSynth->adpcmUnit ? msxAudioSynth->adpcmUnit->memorySize : 0;
  if (staged.adpcmPresent) ReadAdpcm(in, staged.adpcm, staged.memory, liveSize);
}

void ApplyMsxAudioState() {
  MsxAudioSynth* s = msxAudioSynth;
  if (!staged.present || !s) return;
  static_cast<MsxAudioSaved&>(*s) = staged.synth;
  for (int c = 0; c < 9; ++c) {
    AudioChannel& ch = s->channels[c];
    static_cast<AudioChannelSaved&>(ch) = staged.channels[c];
    static_cast<AudioSlotSaved&>(ch.modulator) = staged.slots[c][0];
    static_cast<AudioSlotSaved&>(ch.carrier) = staged.slots[c][1];
  }
  AdpcmUnit* u = s->adpcmUnit;
  const bool adpcm = staged.adpcmPresent && u;
  if (adpcm) {
    static_cast<AdpcmSaved&>(*u) = staged.adpcm;
    if (u->memorySize) std::memcpy(u->memory, staged.memory.data(), u->memorySize);
  }
  RebuildMsxAudio(*s);
}

void ResetMsxAudioState() {
  if (msxAudioSynth) MsxAudioReset(msxAudioSynth);
}
