// OPLL sample generation: modulators, noise, envelopes, operators, rhythm.
#include "sound/noise_register.h"
#include "sound/opll.h"
#include "sound/opll_internal.h"

namespace {

constexpr int kHighHat = 14;
constexpr int kSnareDrum = 15;
constexpr int kTomTom = 16;
constexpr int kTopCymbal = 17;

// Advances the envelope and sets the slot's attenuationIndex.
inline void UpdateEnvelope(OpllSlot* slot, int32_t tremoloValue) {
  const OperatorPatch& p = *slot->operatorPatch;
  const OpllTableSet& t = opllTables;
  uint32_t e;
  switch (slot->envState) {
    case kEnvAttack:
      slot->envPhase += slot->envIncrement;
      // Compared rather than bit-tested so that a large step at a low output
      // rate cannot carry past bit 22 and index beyond the attack curve.
      if (slot->envPhase < 0x400000) {
        e = static_cast<uint32_t>(t.attackCurve[slot->envPhase >> 15]);
      } else {
        slot->envState = kEnvDecay;
        slot->envPhase = 0;
        e = 0;
        slot->envIncrement = t.decayIncrement[p.decayRate][slot->rateKey];
      }
      break;
    case kEnvDecay: {
      slot->envPhase += slot->envIncrement;
      const uint32_t target = t.sustainLevel[p.sustainLevel];
      if (slot->envPhase >= target) {
        slot->envPhase = target;
        if (p.sustained) {
          slot->envState = kEnvSustainHold;
          slot->envIncrement = 0;
        } else {
          slot->envState = kEnvSustain;
          slot->envIncrement = t.decayIncrement[p.releaseRate][slot->rateKey];
        }
      }
      e = slot->envPhase >> 15;
      break;
    }
    case kEnvSustainHold:
      e = slot->envPhase >> 15;
      if (!p.sustained) {
        slot->envState = kEnvSustain;
        slot->envIncrement = t.decayIncrement[p.releaseRate][slot->rateKey];
      }
      break;
    case kEnvSustain:
    case kEnvRelease:
      slot->envPhase += slot->envIncrement;
      e = slot->envPhase >> 15;
      if (e > 127) {
        slot->envState = kEnvFinished;
        e = 127;
      }
      break;
    default: e = 127; break;
  }
  uint32_t a = (e + static_cast<uint32_t>(slot->levelOffset)) * 2;
  if (p.tremolo) a += static_cast<uint32_t>(tremoloValue);
  slot->attenuationIndex = a > 255 ? 255 : a;
}

inline void UpdatePhase(OpllSlot* slot, int32_t vibratoValue) {
  if (slot->operatorPatch->vibrato)
    slot->phaseAcc += (static_cast<uint32_t>(vibratoValue) * slot->phaseIncrement) >> 8;
  else
    slot->phaseAcc += slot->phaseIncrement;
  slot->phaseAcc &= 0x3FFFF;
  slot->waveIndex = slot->phaseAcc >> 9;
}

inline int32_t OperatorOutput(const OpllSlot* slot, uint32_t w) {
  if (slot->attenuationIndex >= 255) return 0;
  return opllTables.decibelToLinear[slot->attenuationIndex + slot->waveShape[w & 0x1FF]];
}

inline int32_t ComputeChannel(OpllChannel* ch, int32_t tremoloValue, int32_t vibratoValue) {
  OpllSlot* m = ch->modulator;
  OpllSlot* c = ch->carrier;
  m->prevOutput = m->lastOutput;
  UpdateEnvelope(m, tremoloValue);
  UpdatePhase(m, vibratoValue);
  const int32_t feedback = m->operatorPatch->feedback;
  const int32_t f = feedback ? (m->feedbackValue >> 1) >> (7 - feedback) : 0;
  m->lastOutput = OperatorOutput(m, m->waveIndex + static_cast<uint32_t>(f));
  m->feedbackValue = (m->prevOutput + m->lastOutput) >> 1;

  UpdateEnvelope(c, tremoloValue);
  UpdatePhase(c, vibratoValue);
  c->prevOutput = c->lastOutput;
  c->lastOutput = OperatorOutput(c, c->waveIndex + static_cast<uint32_t>(m->feedbackValue));
  return (c->prevOutput + c->lastOutput) >> 1;
}

int32_t ComputeRhythm(OpllSynth* s) {
  const int16_t* dB = opllTables.decibelToLinear;
  const int32_t tremolo = s->tremoloValue;
  const int32_t vibrato = s->vibratoValue;
  OpllSlot* hh = &s->slots[kHighHat];
  OpllSlot* sd = &s->slots[kSnareDrum];
  OpllSlot* tom = &s->slots[kTomTom];
  OpllSlot* cym = &s->slots[kTopCymbal];

  UpdatePhase(hh, vibrato);
  UpdatePhase(cym, vibrato);

  int32_t r = 0;
  if (s->channels[6].carrier->envState != kEnvFinished) r = ComputeChannel(&s->channels[6], tremolo, vibrato);

  if (hh->envState != kEnvFinished) {
    UpdateEnvelope(hh, tremolo);
    const uint32_t a = hh->attenuationIndex;
    if (a < 255) r += (dB[a + s->whiteNoiseLevel] + dB[a + s->noiseLevelA] + dB[a + s->noiseLevelB]) >> 2;
  }
  if (sd->envState != kEnvFinished) {
    UpdateEnvelope(sd, tremolo);
    UpdatePhase(sd, vibrato);
    const uint32_t a = sd->attenuationIndex;
    if (a < 255) {
      const int32_t tone = (sd->waveIndex & 0x100) ? dB[a] : dB[a + 512];
      r += (tone + dB[a + s->whiteNoiseLevel]) >> 1;
    }
  }
  if (tom->envState != kEnvFinished) {
    UpdateEnvelope(tom, tremolo);
    UpdatePhase(tom, vibrato);
    if (tom->attenuationIndex < 255) r += OperatorOutput(tom, tom->waveIndex);
  }
  if (cym->envState != kEnvFinished) {
    UpdateEnvelope(cym, tremolo);
    const uint32_t a = cym->attenuationIndex;
    if (a < 255) r += (dB[a + s->noiseLevelA] + dB[a + s->noiseLevelB]) >> 1;
  }
  return r * 2;
}

// A channel not keyed since reset (idle carrier; modulator idle or
// finished) whose phases stand still at wave position 0, with nothing left
// in its outputs: computing it changes none of its state and yields 0, since
// both wave shapes are silent (255) at position 0 and an idle level is at
// least 254. A finished carrier is skipped anyway. Both stay so until a
// register write.
bool ChannelSkippable(const OpllChannel* ch) {
  const OpllSlot* m = ch->modulator;
  const OpllSlot* c = ch->carrier;
  if (c->envState == kEnvFinished) return true;
  if (c->envState != kEnvIdle || (m->envState != kEnvIdle && m->envState != kEnvFinished)) return false;
  const uint32_t phases =
      m->phaseIncrement | c->phaseIncrement | m->waveIndex | c->waveIndex | (m->phaseAcc >> 9) | (c->phaseAcc >> 9);
  const int32_t outputs = m->lastOutput | m->prevOutput | m->feedbackValue | c->lastOutput | c->prevOutput;
  return phases == 0 && outputs == 0;
}

[[gnu::noinline]] uint32_t SkippableChannels(const OpllSynth* s) {
  uint32_t mask = 0;
  for (int c = 0; c < 9; c++)
    if (ChannelSkippable(&s->channels[c])) mask |= 1u << c;
  return mask;
}

// The sample of a chip with a channel to compute or rhythm on; kept out of
// line so that a silent chip's sample stays a short call.
[[gnu::noinline]] int16_t RenderVoices(OpllSynth* s, uint32_t live) {
  const OpllTableSet& t = opllTables;
  // The values of this sample's modulators and noise (the masks in
  // OpllRenderSample keep the bits these tests look at).
  s->tremoloValue = t.amplitudeModulation[s->tremoloPhase >> 8];
  s->vibratoValue = t.pitchModulation[s->vibratoPhase >> 8];
  s->whiteNoiseLevel = (s->noiseSeed & 1) ? 0x20 : 0x220;
  s->noiseLevelA = (s->noisePhaseA & 0x1800) ? 0x10 : 0x210;
  s->noiseLevelB = (s->noisePhaseB & 0x5000) ? 0x10 : 0x210;

  int32_t sum = 0;
  for (int c = 0; live; c++, live >>= 1) {
    if (!(live & 1)) continue;
    OpllChannel* ch = &s->channels[c];
    if (ch->carrier->envState != kEnvFinished) sum += ComputeChannel(ch, s->tremoloValue, s->vibratoValue);
  }
  if (s->rhythmMode) sum += ComputeRhythm(s);
  if (sum > 32767) sum = 32767;
  if (sum < -32768) sum = -32768;
  return static_cast<int16_t>(sum);
}

using OpllNoise = NoiseRegister<0x12000>;

// The channels that cannot sound, worked out again after register writes.
inline void UpdateSkippable(OpllSynth* s) {
  if (s->skipWrites != s->registerWrites) {
    s->skipChannels = SkippableChannels(s);
    s->skipWrites = s->registerWrites;
  }
}

// The melodic channels that may sound (six in rhythm mode).
inline uint32_t LiveChannels(const OpllSynth* s) {
  const int melodic = s->rhythmMode ? 6 : 9;
  return ~s->skipChannels & ((1u << melodic) - 1);
}

// The modulators and noise of one sample, then the sample.
inline int16_t RenderOne(OpllSynth* s) {
  const OpllTableSet& t = opllTables;
  s->vibratoPhase = (s->vibratoPhase + t.pitchModulatorSpeed) & 0xFFFF;
  s->tremoloPhase = (s->tremoloPhase + t.amplitudeModulatorSpeed) & 0xFFFF;
  s->noiseSeed = OpllNoise::Step(s->noiseSeed);
  s->noisePhaseA = (s->noisePhaseA + s->noiseStepA) & 0x1FFFF;
  s->noisePhaseB = (s->noisePhaseB + s->noiseStepB) & 0x7FFF;

  UpdateSkippable(s);
  const uint32_t live = LiveChannels(s);
  // A silent chip only keeps its modulators and noise running.
  if (!live && !s->rhythmMode) return 0;
  return RenderVoices(s, live);
}

}  // namespace

int16_t OpllRenderSample(OpllSynth* s) { return RenderOne(s); }

namespace {

constexpr int ChunkSamples = 128;

// The modulators and noise of each sample of a chunk, as RenderOne steps and
// RenderVoices reads them.
struct ChunkModulators {
  int32_t tremolo[ChunkSamples];
  int32_t vibrato[ChunkSamples];
  uint32_t whiteNoise[ChunkSamples];
  uint32_t noiseA[ChunkSamples];
  uint32_t noiseB[ChunkSamples];
};

void StepModulators(OpllSynth* s, ChunkModulators& m, int count, bool noise) {
  const OpllTableSet& t = opllTables;
  uint32_t vibratoPhase = s->vibratoPhase, tremoloPhase = s->tremoloPhase, seed = s->noiseSeed;
  uint32_t phaseA = s->noisePhaseA, phaseB = s->noisePhaseB;
  const uint32_t stepA = s->noiseStepA, stepB = s->noiseStepB;
  for (int i = 0; i < count; ++i) {
    vibratoPhase = (vibratoPhase + t.pitchModulatorSpeed) & 0xFFFF;
    tremoloPhase = (tremoloPhase + t.amplitudeModulatorSpeed) & 0xFFFF;
    seed = OpllNoise::Step(seed);
    phaseA = (phaseA + stepA) & 0x1FFFF;
    phaseB = (phaseB + stepB) & 0x7FFF;
    m.tremolo[i] = t.amplitudeModulation[tremoloPhase >> 8];
    m.vibrato[i] = t.pitchModulation[vibratoPhase >> 8];
    if (noise) {
      m.whiteNoise[i] = (seed & 1) ? 0x20 : 0x220;
      m.noiseA[i] = (phaseA & 0x1800) ? 0x10 : 0x210;
      m.noiseB[i] = (phaseB & 0x5000) ? 0x10 : 0x210;
    }
  }
  s->vibratoPhase = vibratoPhase;
  s->tremoloPhase = tremoloPhase;
  s->noiseSeed = seed;
  s->noisePhaseA = phaseA;
  s->noisePhaseB = phaseB;
  // The values the last sample leaves, as RenderVoices leaves them.
  const int last = count - 1;
  s->tremoloValue = m.tremolo[last];
  s->vibratoValue = m.vibrato[last];
  s->whiteNoiseLevel = (seed & 1) ? 0x20 : 0x220;
  s->noiseLevelA = (phaseA & 0x1800) ? 0x10 : 0x210;
  s->noiseLevelB = (phaseB & 0x5000) ? 0x10 : 0x210;
}

// Where an operator's attenuation reads its output: the decibel table from
// the attenuation on, or a row of zeros for a silent operator (255 and up),
// so that the output loops need no test.
const int16_t silentRow[1024] = {};

inline const int16_t* OutputRow(uint32_t att) { return att >= 255 ? silentRow : opllTables.decibelToLinear + att; }

inline uint32_t AttenuationOfRow(const int16_t* row) {
  return row == silentRow ? 255 : static_cast<uint32_t>(row - opllTables.decibelToLinear);
}

// The output row of an envelope value, as UpdateEnvelope gives the
// attenuation index and OperatorOutput reads it.
inline const int16_t* Row(uint32_t e, uint32_t level, bool tremolo, int32_t tremoloValue) {
  uint32_t a = (e + level) * 2;
  if (tremolo) a += static_cast<uint32_t>(tremoloValue);
  return OutputRow(a > 255 ? 255 : a);
}

// The envelope of one slot over a chunk: its output row for each sample, as
// UpdateEnvelope steps it. Between changes of state each state runs in a
// loop of its own; the step that changes the state is UpdateEnvelope's.
// With stopWhenFinished the run ends where the envelope is found finished
// before a sample, as the sample path stops computing the slot there;
// returns how many samples were stepped.
int EnvelopeRun(OpllSlot& slot, const int32_t* tremolo, const int16_t** rows, int count, bool stopWhenFinished) {
  const OperatorPatch& p = *slot.operatorPatch;
  const uint32_t level = static_cast<uint32_t>(slot.levelOffset);
  const bool am = p.tremolo != 0;
  const int32_t* curve = opllTables.attackCurve;
  int i = 0;
  while (i < count) {
    uint32_t ph = slot.envPhase;
    const uint32_t inc = slot.envIncrement;
    switch (slot.envState) {
      case kEnvAttack:
        for (; i < count; ++i) {
          const uint32_t next = ph + inc;
          if (next >= 0x400000) break;
          ph = next;
          rows[i] = Row(static_cast<uint32_t>(curve[ph >> 15]), level, am, tremolo[i]);
        }
        break;
      case kEnvDecay: {
        const uint32_t target = opllTables.sustainLevel[p.sustainLevel];
        for (; i < count; ++i) {
          const uint32_t next = ph + inc;
          if (next >= target) break;
          ph = next;
          rows[i] = Row(ph >> 15, level, am, tremolo[i]);
        }
        break;
      }
      case kEnvSustainHold:
        if (!p.sustained) break;
        if (!am) {
          const int16_t* row = Row(ph >> 15, level, false, 0);
          for (; i < count; ++i) rows[i] = row;
        }
        for (; i < count; ++i) rows[i] = Row(ph >> 15, level, true, tremolo[i]);
        break;
      case kEnvSustain:
      case kEnvRelease:
        for (; i < count; ++i) {
          const uint32_t next = ph + inc;
          if ((next >> 15) > 127) break;
          ph = next;
          rows[i] = Row(ph >> 15, level, am, tremolo[i]);
        }
        break;
      case kEnvFinished:
        if (stopWhenFinished) {
          if (i > 0) slot.attenuationIndex = AttenuationOfRow(rows[i - 1]);
          return i;
        }
        [[fallthrough]];
      default:
        if (!am) {
          const int16_t* row = Row(127, level, false, 0);
          for (; i < count; ++i) rows[i] = row;
        }
        for (; i < count; ++i) rows[i] = Row(127, level, true, tremolo[i]);
        break;
    }
    slot.envPhase = ph;
    if (i == count) break;
    // The step that changes the state.
    UpdateEnvelope(&slot, tremolo[i]);
    rows[i++] = OutputRow(slot.attenuationIndex);
  }
  if (count > 0) slot.attenuationIndex = AttenuationOfRow(rows[count - 1]);
  return count;
}

// The phase of one slot over n samples: its wave position for each sample,
// as UpdatePhase steps it; with a multiple of the step (the rhythm's).
void PhaseRun(OpllSlot& slot, const int32_t* vibrato, uint32_t* position, int n, uint32_t inc) {
  uint32_t acc = slot.phaseAcc;
  if (slot.operatorPatch->vibrato) {
    for (int i = 0; i < n; ++i) {
      acc = (acc + ((static_cast<uint32_t>(vibrato[i]) * inc) >> 8)) & 0x3FFFF;
      position[i] = acc >> 9;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      acc = (acc + inc) & 0x3FFFF;
      position[i] = acc >> 9;
    }
  }
  slot.phaseAcc = acc;
  slot.waveIndex = acc >> 9;
}

// A channel's modulator over n samples: its phase, its output and the
// modulation it hands the carrier (the mean of its last two outputs), as
// ComputeChannel steps them.
template <bool Vibrato, bool Feedback>
void ModulatorRun(OpllSlot& mod, const int32_t* vibrato, const int16_t* const* rows, int32_t* modulation, int n) {
  const uint16_t* wave = mod.waveShape;
  const int shift = 7 - mod.operatorPatch->feedback;
  const uint32_t inc = mod.phaseIncrement;
  uint32_t acc = mod.phaseAcc;
  int32_t last = mod.lastOutput, prev = mod.prevOutput, feedback = mod.feedbackValue;
  for (int i = 0; i < n; ++i) {
    acc = (acc + (Vibrato ? (static_cast<uint32_t>(vibrato[i]) * inc) >> 8 : inc)) & 0x3FFFF;
    const int32_t f = Feedback ? (feedback >> 1) >> shift : 0;
    prev = last;
    last = rows[i][wave[((acc >> 9) + static_cast<uint32_t>(f)) & 0x1FF]];
    feedback = (prev + last) >> 1;
    modulation[i] = feedback;
  }
  mod.phaseAcc = acc;
  mod.waveIndex = acc >> 9;
  mod.lastOutput = last;
  mod.prevOutput = prev;
  mod.feedbackValue = feedback;
}

// A channel's carrier over n samples, modulated as the modulator left it:
// the mean of its last two outputs is added into sum.
template <bool Vibrato>
void CarrierRun(OpllSlot& car, const int32_t* vibrato, const int16_t* const* rows, const int32_t* modulation,
                int32_t* sum, int n) {
  const uint16_t* wave = car.waveShape;
  const uint32_t inc = car.phaseIncrement;
  uint32_t acc = car.phaseAcc;
  int32_t last = car.lastOutput, prev = car.prevOutput;
  for (int i = 0; i < n; ++i) {
    acc = (acc + (Vibrato ? (static_cast<uint32_t>(vibrato[i]) * inc) >> 8 : inc)) & 0x3FFFF;
    prev = last;
    last = rows[i][wave[((acc >> 9) + static_cast<uint32_t>(modulation[i])) & 0x1FF]];
    sum[i] += (prev + last) >> 1;
  }
  car.phaseAcc = acc;
  car.waveIndex = acc >> 9;
  car.lastOutput = last;
  car.prevOutput = prev;
}

// One melodic channel over a chunk, added into sum: both envelopes, then
// the modulator and the carrier, each over the chunk. A finished carrier
// stays finished until a register write: from there on the channel adds
// nothing and moves nothing, as in RenderVoices.
[[gnu::noinline]] void ChannelChunk(OpllChannel* ch, const ChunkModulators& m, int32_t* sum, int count) {
  OpllSlot& mod = *ch->modulator;
  OpllSlot& car = *ch->carrier;
  if (car.envState == kEnvFinished) return;
  const int16_t* modRows[ChunkSamples];
  const int16_t* carRows[ChunkSamples];
  const int n = EnvelopeRun(car, m.tremolo, carRows, count, true);
  if (n == 0) return;
  EnvelopeRun(mod, m.tremolo, modRows, n, false);
  int32_t modulation[ChunkSamples];
  const bool modVibrato = mod.operatorPatch->vibrato != 0;
  if (mod.operatorPatch->feedback) {
    if (modVibrato)
      ModulatorRun<true, true>(mod, m.vibrato, modRows, modulation, n);
    else
      ModulatorRun<false, true>(mod, m.vibrato, modRows, modulation, n);
  } else {
    if (modVibrato)
      ModulatorRun<true, false>(mod, m.vibrato, modRows, modulation, n);
    else
      ModulatorRun<false, false>(mod, m.vibrato, modRows, modulation, n);
  }
  if (car.operatorPatch->vibrato)
    CarrierRun<true>(car, m.vibrato, carRows, modulation, sum, n);
  else
    CarrierRun<false>(car, m.vibrato, carRows, modulation, sum, n);
}

// The rhythm instruments over a chunk, added into sum, each slot over the
// whole chunk as ComputeRhythm steps it sample by sample: the high-hat's and
// cymbal's phases on every sample, each instrument's envelope (and the snare
// drum's and tom-tom's phases) until it is found finished. A silent slot's
// row of zeros adds nothing, as the sample path's test does. The sum of the
// instruments is doubled, as there.
void RhythmChunk(OpllSynth* s, const ChunkModulators& m, int32_t* sum, int count) {
  OpllSlot& hh = s->slots[kHighHat];
  OpllSlot& sd = s->slots[kSnareDrum];
  OpllSlot& tom = s->slots[kTomTom];
  OpllSlot& cym = s->slots[kTopCymbal];
  int32_t r[ChunkSamples] = {};
  const int16_t* rows[ChunkSamples];
  uint32_t position[ChunkSamples];

  PhaseRun(hh, m.vibrato, position, count, hh.phaseIncrement);
  PhaseRun(cym, m.vibrato, position, count, cym.phaseIncrement);
  ChannelChunk(&s->channels[6], m, r, count);
  if (hh.envState != kEnvFinished) {
    const int n = EnvelopeRun(hh, m.tremolo, rows, count, true);
    for (int i = 0; i < n; ++i) r[i] += (rows[i][m.whiteNoise[i]] + rows[i][m.noiseA[i]] + rows[i][m.noiseB[i]]) >> 2;
  }
  if (sd.envState != kEnvFinished) {
    const int n = EnvelopeRun(sd, m.tremolo, rows, count, true);
    PhaseRun(sd, m.vibrato, position, n, sd.phaseIncrement);
    for (int i = 0; i < n; ++i) {
      const int32_t tone = (position[i] & 0x100) ? rows[i][0] : rows[i][512];
      r[i] += (tone + rows[i][m.whiteNoise[i]]) >> 1;
    }
  }
  if (tom.envState != kEnvFinished) {
    const int n = EnvelopeRun(tom, m.tremolo, rows, count, true);
    PhaseRun(tom, m.vibrato, position, n, tom.phaseIncrement);
    const uint16_t* wave = tom.waveShape;
    for (int i = 0; i < n; ++i) r[i] += rows[i][wave[position[i] & 0x1FF]];
  }
  if (cym.envState != kEnvFinished) {
    const int n = EnvelopeRun(cym, m.tremolo, rows, count, true);
    for (int i = 0; i < n; ++i) r[i] += (rows[i][m.noiseA[i]] + rows[i][m.noiseB[i]]) >> 1;
  }
  for (int i = 0; i < count; ++i) sum[i] += r[i] * 2;
}

// A chunk of a chip with a channel to compute or rhythm on: the modulators
// of every sample first, then each channel over the whole chunk (the sum of
// the channels does not depend on their order), then the clamp.
void RenderChunk(OpllSynth* s, int16_t* out, int count, uint32_t live) {
  ChunkModulators m;
  int32_t sum[ChunkSamples] = {};
  StepModulators(s, m, count, s->rhythmMode != 0);
  for (int c = 0; live; c++, live >>= 1)
    if (live & 1) ChannelChunk(&s->channels[c], m, sum, count);
  if (s->rhythmMode) RhythmChunk(s, m, sum, count);
  for (int i = 0; i < count; ++i) {
    const int32_t v = sum[i];
    out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
}

}  // namespace

bool OpllRenderBlock(OpllSynth* s, int16_t* out, int count) {
  UpdateSkippable(s);
  const uint32_t live = LiveChannels(s);
  if (live || s->rhythmMode) {
    for (int done = 0; done < count; done += ChunkSamples)
      RenderChunk(s, out + done, count - done < ChunkSamples ? count - done : ChunkSamples, live);
    return true;
  }
  // Silent throughout: the modulators and noise move on as `count` samples
  // would move them (their sums wrap within the masks as the steps do).
  const OpllTableSet& t = opllTables;
  const uint32_t n = static_cast<uint32_t>(count);
  s->vibratoPhase = (s->vibratoPhase + n * t.pitchModulatorSpeed) & 0xFFFF;
  s->tremoloPhase = (s->tremoloPhase + n * t.amplitudeModulatorSpeed) & 0xFFFF;
  s->noiseSeed = OpllNoise::Steps(s->noiseSeed, n);
  s->noisePhaseA = (s->noisePhaseA + n * s->noiseStepA) & 0x1FFFF;
  s->noisePhaseB = (s->noisePhaseB + n * s->noiseStepB) & 0x7FFF;
  return false;
}
