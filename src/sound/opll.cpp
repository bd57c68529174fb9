// OPLL instance: creation, reset and the register file with its effects.
#include "sound/opll.h"

#include <cstring>
#include <new>

#include "sound/opll_internal.h"

namespace {

// Slots of the rhythm instruments.
constexpr int kBassDrumModulator = 12;
constexpr int kBassDrumCarrier = 13;
constexpr int kHighHat = 14;
constexpr int kSnareDrum = 15;
constexpr int kTomTom = 16;
constexpr int kTopCymbal = 17;

void SetEnvIncrement(OpllSlot* slot) {
  const OperatorPatch& p = *slot->operatorPatch;
  const OpllTableSet& t = opllTables;
  const int k = slot->rateKey;
  switch (slot->envState) {
    case kEnvAttack: slot->envIncrement = t.attackIncrement[p.attackRate][k]; break;
    case kEnvDecay: slot->envIncrement = t.decayIncrement[p.decayRate][k]; break;
    case kEnvSustain: slot->envIncrement = t.decayIncrement[p.releaseRate][k]; break;
    case kEnvRelease:
      if (slot->sustainOn)
        slot->envIncrement = t.decayIncrement[5][k];
      else if (p.sustained)
        slot->envIncrement = t.decayIncrement[p.releaseRate][k];
      else
        slot->envIncrement = t.decayIncrement[7][k];
      break;
    default: slot->envIncrement = 0; break;
  }
}

void SetPhaseIncrement(OpllSlot* slot) {
  slot->phaseIncrement = opllTables.phaseIncrement[slot->fnumber][slot->block][slot->operatorPatch->multiple];
}

void SetLevelOffset(OpllSlot* slot) {
  const OperatorPatch& p = *slot->operatorPatch;
  const int level = slot->isCarrier ? slot->channelVolume : p.totalLevel;
  slot->levelOffset = opllTables.level[slot->fnumber / 32][slot->block][level][p.keyScaleLevel];
}

void SetRateKey(OpllSlot* slot) {
  slot->rateKey = opllTables.rateKey[slot->fnumber / 256][slot->block][slot->operatorPatch->keyScaleRate];
}

void SetWaveShape(OpllSlot* slot) {
  slot->waveShape = slot->operatorPatch->halfWave ? opllTables.halfSine : opllTables.fullSine;
}

void RefreshSlot(OpllSlot* slot) {
  SetPhaseIncrement(slot);
  SetLevelOffset(slot);
  SetRateKey(slot);
  SetWaveShape(slot);
  SetEnvIncrement(slot);
}

void KeyOnSlot(OpllSlot* slot) {
  slot->envPhase = 0;
  slot->envState = kEnvAttack;
  slot->phaseAcc = 0;
}

void KeyOffSlot(OpllSlot* slot) {
  if (slot->envState == kEnvAttack)
    slot->envPhase = static_cast<uint32_t>(opllTables.attackCurve[(slot->envPhase >> 15) & 127]) << 15;
  slot->envState = kEnvRelease;
}

void SetChannelInstrument(OpllSynth* s, int c, int instrument) {
  OpllChannel& ch = s->channels[c];
  ch.instrument = instrument;
  ch.modulator->operatorPatch = &s->patches[2 * instrument];
  ch.carrier->operatorPatch = &s->patches[2 * instrument + 1];
}

// Registers 0x00-0x07: the user instrument, and the channels that play it.
void WriteUserPatch(OpllSynth* s, int reg, uint8_t v) {
  OperatorPatch& m = s->patches[0];
  OperatorPatch& c = s->patches[1];
  OperatorPatch& p = (reg & 1) ? c : m;
  switch (reg) {
    case 0x00:
    case 0x01:
      p.tremolo = v >> 7;
      p.vibrato = (v >> 6) & 1;
      p.sustained = (v >> 5) & 1;
      p.keyScaleRate = (v >> 4) & 1;
      p.multiple = v & 0x0F;
      break;
    case 0x02:
      m.keyScaleLevel = v >> 6;
      m.totalLevel = v & 0x3F;
      break;
    case 0x03:
      c.keyScaleLevel = v >> 6;
      c.halfWave = (v >> 4) & 1;
      m.halfWave = (v >> 3) & 1;
      m.feedback = v & 0x07;
      break;
    case 0x04:
    case 0x05:
      p.attackRate = v >> 4;
      p.decayRate = v & 0x0F;
      break;
    case 0x06:
    case 0x07:
      p.sustainLevel = v >> 4;
      p.releaseRate = v & 0x0F;
      break;
  }
  for (OpllChannel& ch : s->channels) {
    if (ch.instrument != 0) continue;
    OpllSlot* slot = (reg & 1) ? ch.carrier : ch.modulator;
    switch (reg) {
      case 0x00:
      case 0x01:
        SetPhaseIncrement(slot);
        SetRateKey(slot);
        SetEnvIncrement(slot);
        break;
      case 0x02: SetLevelOffset(ch.modulator); break;
      case 0x03:
        SetWaveShape(ch.modulator);
        SetWaveShape(ch.carrier);
        break;
      default: SetEnvIncrement(slot); break;
    }
  }
}

void WriteRhythm(OpllSynth* s, uint8_t v) {
  const uint8_t prev = s->registers[0x0E];
  const uint8_t k6 = (s->registers[0x26] >> 4) & 1;
  const uint8_t k7 = (s->registers[0x27] >> 4) & 1;
  const uint8_t k8 = (s->registers[0x28] >> 4) & 1;
  uint8_t* wasOn = s->slotWasOn;
  if (!s->rhythmMode) {
    wasOn[12] = wasOn[13] = k6;
    wasOn[14] = wasOn[15] = k7;
    wasOn[16] = wasOn[17] = k8;
  } else {
    wasOn[12] = wasOn[13] = k6 | ((prev >> 4) & 1);
    wasOn[kHighHat] = k7 | (prev & 1);
    wasOn[kSnareDrum] = k7 | ((prev >> 3) & 1);
    wasOn[kTomTom] = k8 | ((prev >> 2) & 1);
    wasOn[kTopCymbal] = k8 | ((prev >> 1) & 1);
  }

  const int mode = (v >> 5) & 1;
  if (mode != s->rhythmMode) {
    s->rhythmMode = mode;
    if (mode) {
      for (int i = 0; i < 6; i++) s->slots[12 + i].operatorPatch = &s->patches[32 + i];
      s->channels[6].instrument = 16;
      s->channels[7].instrument = 17;
      s->channels[8].instrument = 18;
      s->slots[kHighHat].isCarrier = 1;
      s->slots[kTomTom].isCarrier = 1;
      // The high-hat and tom-tom levels live in registers 0x37 and 0x38
      // even when they were written before rhythm mode was entered.
      s->slots[kHighHat].channelVolume = 4 * (s->registers[0x37] >> 4);
      s->slots[kTomTom].channelVolume = 4 * (s->registers[0x38] >> 4);
    } else {
      for (int c = 6; c < 9; c++) SetChannelInstrument(s, c, s->registers[0x30 + c] >> 4);
      s->slots[kHighHat].isCarrier = 0;
      s->slots[kTomTom].isCarrier = 0;
      // Rhythm slots that nothing keys any more fall silent.
      struct {
        int channel, slot, bit;
      } const drums[6] = {{6, kBassDrumModulator, 4}, {6, kBassDrumCarrier, 4}, {7, kHighHat, 0},
                          {7, kSnareDrum, 3},         {8, kTomTom, 2},          {8, kTopCymbal, 1}};
      for (const auto& d : drums)
        if (!(s->registers[0x20 + d.channel] & 0x10) && !((v >> d.bit) & 1)) s->slots[d.slot].envState = kEnvFinished;
    }
  }

  if (s->rhythmMode) {
    if (v & 0x10) {
      if (!wasOn[kBassDrumModulator]) KeyOnSlot(&s->slots[kBassDrumModulator]);
      if (!wasOn[kBassDrumCarrier]) KeyOnSlot(&s->slots[kBassDrumCarrier]);
      s->channels[6].keyOn = 1;
    } else {
      if (wasOn[kBassDrumCarrier]) KeyOffSlot(&s->slots[kBassDrumCarrier]);
      s->channels[6].keyOn = 0;
    }
    struct {
      int slot, bit;
    } const drums[4] = {{kSnareDrum, 3}, {kTomTom, 2}, {kTopCymbal, 1}, {kHighHat, 0}};
    for (const auto& d : drums) {
      if ((v >> d.bit) & 1) {
        if (!wasOn[d.slot]) KeyOnSlot(&s->slots[d.slot]);
      } else if (wasOn[d.slot]) {
        KeyOffSlot(&s->slots[d.slot]);
      }
    }
  }
  for (int i = 12; i < 18; i++) RefreshSlot(&s->slots[i]);
}

void WriteFnumberLow(OpllSynth* s, int c, uint8_t v) {
  OpllChannel& ch = s->channels[c];
  const int f = v + 256 * (s->registers[0x20 + c] & 1);
  ch.modulator->fnumber = ch.carrier->fnumber = f;
  if (c == 7) s->noiseStepA = opllTables.noiseIncrement[f][(s->registers[0x27] >> 1) & 7];
  if (c == 8) s->noiseStepB = opllTables.noiseIncrement[f][(s->registers[0x28] >> 1) & 7];
  RefreshSlot(ch.modulator);
  RefreshSlot(ch.carrier);
}

void WriteChannelKey(OpllSynth* s, int c, uint8_t v) {
  OpllChannel& ch = s->channels[c];
  OpllSlot* m = ch.modulator;
  OpllSlot* car = ch.carrier;
  const uint8_t prev = s->registers[0x20 + c];
  const int f = 256 * (v & 1) + s->registers[0x10 + c];
  const int block = (v >> 1) & 7;
  m->fnumber = car->fnumber = f;
  m->block = car->block = block;

  uint8_t* wasOn = s->slotWasOn;
  wasOn[2 * c] = wasOn[2 * c + 1] = (prev >> 4) & 1;
  if (s->rhythmMode) {
    const uint8_t r = s->registers[0x0E];
    if (c == 6) {
      wasOn[12] |= (r >> 4) & 1;
      wasOn[13] |= (r >> 4) & 1;
    } else if (c == 7) {
      wasOn[kSnareDrum] |= (r >> 3) & 1;
      wasOn[kHighHat] |= r & 1;
    } else if (c == 8) {
      wasOn[kTomTom] |= (r >> 2) & 1;
      wasOn[kTopCymbal] |= (r >> 1) & 1;
    }
  }
  if (c == 7) s->noiseStepA = opllTables.noiseIncrement[f][block];
  if (c == 8) s->noiseStepB = opllTables.noiseIncrement[f][block];

  if ((v ^ prev) & 0x20) {
    car->sustainOn = (v >> 5) & 1;
    if (m->isCarrier) m->sustainOn = (v >> 5) & 1;
  }
  if (v & 0x10) {
    if (!wasOn[2 * c]) KeyOnSlot(m);
    if (!wasOn[2 * c + 1]) KeyOnSlot(car);
    ch.keyOn = 1;
  } else {
    if (wasOn[2 * c + 1]) KeyOffSlot(car);
    ch.keyOn = 0;
  }
  RefreshSlot(m);
  RefreshSlot(car);
}

void WriteInstrumentVolume(OpllSynth* s, int c, uint8_t v) {
  OpllChannel& ch = s->channels[c];
  const bool rhythmChannel = s->rhythmMode && c >= 6;
  if (!rhythmChannel) SetChannelInstrument(s, c, v >> 4);
  if (s->rhythmMode) {
    if (c == 7) s->slots[kHighHat].channelVolume = 4 * (v >> 4);
    if (c == 8) s->slots[kTomTom].channelVolume = 4 * (v >> 4);
  }
  ch.carrier->channelVolume = 4 * (v & 0x0F);
  RefreshSlot(ch.modulator);
  RefreshSlot(ch.carrier);
}

}  // namespace

OpllSynth* OpllCreate() {
  if (!opllTables.built) OpllBuildTables(3579545, 49716);
  OpllSynth* s = new (std::nothrow) OpllSynth{};
  if (!s) return nullptr;
  for (int c = 0; c < 9; c++) {
    s->channels[c].modulator = &s->slots[2 * c];
    s->channels[c].carrier = &s->slots[2 * c + 1];
    s->slots[2 * c].isCarrier = 0;
    s->slots[2 * c + 1].isCarrier = 1;
  }
  OpllReset(s);
  OpllLoadPatches(s);
  return s;
}

void OpllLoadPatches(OpllSynth* s) { std::memcpy(s->patches, opllTables.builtinPatches, sizeof s->patches); }

void OpllReset(OpllSynth* s) {
  s->noiseSeed = 0xFFFF;
  s->vibratoPhase = s->tremoloPhase = 0;
  s->noisePhaseA = s->noisePhaseB = 0;
  s->noiseStepA = s->noiseStepB = 0;
  s->noiseLevelA = s->noiseLevelB = 0;
  for (OpllSlot& slot : s->slots) {
    const int32_t isCarrier = slot.isCarrier;
    slot = OpllSlot{};
    slot.isCarrier = isCarrier;
    slot.waveShape = opllTables.fullSine;
    slot.envPhase = 0x400000;
  }
  for (int c = 0; c < 9; c++) {
    s->channels[c].keyOn = 0;
    SetChannelInstrument(s, c, 0);
  }
  for (uint32_t r = 0; r < 0x40; r++) OpllWriteRegister(s, r, 0);
}

void OpllWriteRegister(OpllSynth* s, uint32_t reg, uint32_t value) {
  reg &= 0x3F;
  const uint8_t v = static_cast<uint8_t>(value & 0xFF);
  if (reg <= 0x07)
    WriteUserPatch(s, static_cast<int>(reg), v);
  else if (reg == 0x0E)
    WriteRhythm(s, v);
  else if (reg >= 0x10 && reg <= 0x18)
    WriteFnumberLow(s, static_cast<int>(reg - 0x10), v);
  else if (reg >= 0x20 && reg <= 0x28)
    WriteChannelKey(s, static_cast<int>(reg - 0x20), v);
  else if (reg >= 0x30 && reg <= 0x38)
    WriteInstrumentVolume(s, static_cast<int>(reg - 0x30), v);
  s->registers[reg] = v;
  s->registerWrites++;
}

void OpllDestroy(OpllSynth* s) { delete s; }
