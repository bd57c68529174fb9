// The OPLL's part of a state file: registers, instruments, every slot's
// phase and envelope, the modulators and the rhythm noise.

#include "sound/opll.h"
#include "sound/opll_internal.h"
#include "sound/sound.h"
#include "support/state_stream.h"

namespace {

// The saved fields, and what the slots' pointers are saved as.
struct StagedOpll {
  OpllSaved synth;
  OpllChannelSaved channels[9];
  OpllSlotSaved slots[18];
  uint8_t patch[18];  // index into patches of each slot's instrument operator
  bool halfWave[18];
};
StagedOpll staged;
bool stagedPresent;

constexpr int PatchCount = sizeof staged.synth.patches / sizeof staged.synth.patches[0];

// Everything of a chip that is not saved, from what is: the channels' slots,
// each slot's patch and wave, and the channels that rendering may skip (worked
// out again at the next sample).
void RebuildOpll(OpllSynth& s, const uint8_t patch[18], const bool halfWave[18]) {
  for (int c = 0; c < 9; ++c) {
    s.channels[c].modulator = &s.slots[2 * c];
    s.channels[c].carrier = &s.slots[2 * c + 1];
  }
  for (int i = 0; i < 18; ++i) {
    s.slots[i].operatorPatch = &s.patches[patch[i]];
    s.slots[i].waveShape = halfWave[i] ? opllTables.halfSine : opllTables.fullSine;
  }
  s.skipWrites = s.registerWrites - 1;
}

void SavePatch(StateWriter& out, const OperatorPatch& p) {
  for (int32_t value : {p.totalLevel, p.feedback, p.sustained, p.multiple, p.attackRate, p.decayRate, p.sustainLevel,
                        p.releaseRate, p.keyScaleRate, p.keyScaleLevel, p.tremolo, p.vibrato, p.halfWave})
    out.PutSigned(value);
}

// The fields index the module's tables; each is held to what a register
// write can give it.
void ReadPatch(StateReader& in, OperatorPatch& p) {
  struct Field {
    int32_t* field;
    int32_t high;
  };
  const Field fields[] = {{&p.totalLevel, 63},  {&p.feedback, 7},      {&p.sustained, 1},     {&p.multiple, 15},
                          {&p.attackRate, 15},  {&p.decayRate, 15},    {&p.sustainLevel, 15}, {&p.releaseRate, 15},
                          {&p.keyScaleRate, 1}, {&p.keyScaleLevel, 3}, {&p.tremolo, 1},       {&p.vibrato, 1},
                          {&p.halfWave, 1}};
  for (const Field& f : fields) *f.field = in.GetSignedInRange(0, f.high, "OPLL instrument value out of range");
}

}  // namespace

void SaveOpllState(StateWriter& out) {
  const OpllSynth* s = opllSynth;
  out.PutBool(s != nullptr);
  if (!s) return;
  out.PutBytes(s->registers, sizeof s->registers);
  out.PutBytes(s->slotWasOn, sizeof s->slotWasOn);
  out.PutSigned(s->rhythmMode);
  out.Put32(s->vibratoPhase);
  out.PutSigned(s->vibratoValue);
  out.Put32(s->tremoloPhase);
  out.PutSigned(s->tremoloValue);
  for (uint32_t value : {s->noiseSeed, s->whiteNoiseLevel, s->noisePhaseA, s->noiseStepA, s->noiseLevelA,
                         s->noisePhaseB, s->noiseStepB, s->noiseLevelB})
    out.Put32(value);
  for (const OpllChannel& ch : s->channels) {
    out.PutSigned(ch.instrument);
    out.PutSigned(ch.keyOn);
  }
  for (const OpllSlot& slot : s->slots) {
    out.Put8(static_cast<uint8_t>(slot.operatorPatch - s->patches));
    out.PutBool(slot.waveShape == opllTables.halfSine);
    for (int32_t value : {slot.isCarrier, slot.feedbackValue, slot.lastOutput, slot.prevOutput}) out.PutSigned(value);
    for (uint32_t value : {slot.phaseAcc, slot.phaseIncrement, slot.waveIndex}) out.Put32(value);
    for (int32_t value : {slot.fnumber, slot.block, slot.channelVolume, slot.sustainOn, slot.levelOffset, slot.rateKey})
      out.PutSigned(value);
    for (uint32_t value : {slot.envState, slot.envPhase, slot.envIncrement, slot.attenuationIndex}) out.Put32(value);
  }
  for (const OperatorPatch& patch : s->patches) SavePatch(out, patch);
}

void ReadOpllState(StateReader& in) {
  OpllSaved& s = staged.synth;
  stagedPresent = in.GetBool();
  if (!stagedPresent) return;
  in.GetBytes(s.registers, sizeof s.registers);
  in.GetBytes(s.slotWasOn, sizeof s.slotWasOn);
  s.rhythmMode = in.GetSigned() ? 1 : 0;
  s.vibratoPhase = in.Get32() & 0xFFFF;
  s.vibratoValue = in.GetSigned();
  s.tremoloPhase = in.Get32() & 0xFFFF;
  s.tremoloValue = in.GetSignedInRange(0, 255, "OPLL tremolo out of range");
  s.noiseSeed = in.Get32();
  // The noise levels are added to attenuations below 255 in the 1024-entry
  // level table.
  s.whiteNoiseLevel = in.GetInRange(0, 768, "OPLL noise level out of range");
  s.noisePhaseA = in.Get32();
  s.noiseStepA = in.Get32();
  s.noiseLevelA = in.GetInRange(0, 768, "OPLL noise level out of range");
  s.noisePhaseB = in.Get32();
  s.noiseStepB = in.Get32();
  s.noiseLevelB = in.GetInRange(0, 768, "OPLL noise level out of range");
  for (OpllChannelSaved& ch : staged.channels) {
    ch.instrument = in.GetSignedInRange(0, 18, "OPLL instrument out of range");
    ch.keyOn = in.GetSigned() ? 1 : 0;
  }
  for (int i = 0; i < 18; ++i) {
    OpllSlotSaved& slot = staged.slots[i];
    staged.patch[i] = in.Get8();
    if (staged.patch[i] >= PatchCount) {
      in.Fail("OPLL slot instrument out of range");
      staged.patch[i] = 0;
    }
    staged.halfWave[i] = in.GetBool();
    slot.isCarrier = in.GetSigned();
    slot.feedbackValue = in.GetSigned();
    slot.lastOutput = in.GetSigned();
    slot.prevOutput = in.GetSigned();
    slot.phaseAcc = in.Get32() & 0x3FFFF;
    slot.phaseIncrement = in.Get32();
    slot.waveIndex = in.Get32() & 0x1FF;
    slot.fnumber = in.GetSignedInRange(0, 511, "OPLL F-number out of range");
    slot.block = in.GetSignedInRange(0, 7, "OPLL block out of range");
    slot.channelVolume = in.GetSignedInRange(0, 60, "OPLL volume out of range");
    slot.sustainOn = in.GetSigned() ? 1 : 0;
    slot.levelOffset = in.GetSignedInRange(0, 255, "OPLL level out of range");
    slot.rateKey = in.GetSignedInRange(0, 15, "OPLL rate key out of range");
    slot.envState = in.GetInRange(kEnvIdle, kEnvFinished, "OPLL envelope state out of range");
    slot.envPhase = in.Get32();
    slot.envIncrement = in.Get32();
    slot.attenuationIndex = in.GetInRange(0, 255, "OPLL attenuation out of range");
  }
  for (OperatorPatch& patch : s.patches) ReadPatch(in, patch);
}

void ApplyOpllState() {
  OpllSynth* s = opllSynth;
  if (!stagedPresent || !s) return;
  static_cast<OpllSaved&>(*s) = staged.synth;
  for (int c = 0; c < 9; ++c) static_cast<OpllChannelSaved&>(s->channels[c]) = staged.channels[c];
  for (int i = 0; i < 18; ++i) static_cast<OpllSlotSaved&>(s->slots[i]) = staged.slots[i];
  RebuildOpll(*s, staged.patch, staged.halfWave);
}

void ResetOpllState() {
  if (opllSynth) OpllReset(opllSynth);
}
