// MSX-AUDIO sample generation: FM channels, rhythm and the ADPCM unit's output.
#include "sound/adpcm.h"
#include "sound/msx_audio.h"
#include "sound/msx_audio_internal.h"

namespace {

constexpr int32_t kSilent = 4094;

// Advances the envelope; returns the operator's attenuation for this sample.
inline int32_t EnvelopeStep(AudioSlot* op, int32_t tremolo) {
  op->envCounter += op->envSpeed;
  if (op->envCounter >= op->envEnd) {
    switch (op->envMode) {
      case kAudioAttack:
        op->envMode = kAudioDecay;
        op->envCounter = 0x10000000;
        op->envEnd = op->sustainTarget;
        op->envSpeed = op->decaySpeed;
        break;
      case kAudioDecay:
        op->envEnd = 0x20000000;
        op->envCounter = op->sustainTarget;
        if (op->holdSustain) {
          op->envSpeed = 0;
        } else {
          op->envMode = kAudioRelease;
          op->envSpeed = op->releaseSpeed;
        }
        break;
      default:
        op->envCounter = 0x20000000;
        op->envEnd = 0x20000001;
        op->envSpeed = 0;
        break;
    }
  }
  uint32_t index = op->envCounter >> 16;
  if (index > 8192) index = 8192;
  int32_t a = msxAudioTables.envelopeCurve[index] + op->totalAttenuation;
  if (op->amOn) a += tremolo;
  return a;
}

inline void PhaseStep(AudioSlot* op, uint32_t step, uint32_t vibrato) {
  op->phaseCounter += op->vibOn ? (step * vibrato) >> 8 : step;
}

inline int32_t OperatorValue(uint32_t phase, int32_t attenuation) {
  const MsxAudioTableSet& t = msxAudioTables;
  return t.levelTable[t.sineTable[(phase >> 13) & 0x7FF] + attenuation];
}

// The modulator's output; with feedback it also enters the history.
inline int32_t ModulatorValue(AudioChannel* ch, AudioSlot* m, int32_t a) {
  if (ch->feedbackShift) {
    const int32_t feedback = (ch->modHistory[0] + ch->modHistory[1]) >> ch->feedbackShift;
    const int32_t v = OperatorValue(m->phaseCounter + static_cast<uint32_t>(feedback), a);
    ch->modHistory[1] = ch->modHistory[0];
    ch->modHistory[0] = v;
    return v;
  }
  return OperatorValue(m->phaseCounter, a);
}

// One two-operator channel; the bass drum always modulates and counts twice.
inline void RenderChannel(AudioChannel* ch, int32_t tremolo, uint32_t vibrato, int64_t* sum, bool bassDrum) {
  int32_t targets[2] = {0, 0};  // modulation input, output sum
  AudioSlot* m = &ch->modulator;
  const int32_t a = EnvelopeStep(m, tremolo);
  if (a > kSilent) {
    ch->modHistory[1] = ch->modHistory[0];
    ch->modHistory[0] = 0;
  } else {
    PhaseStep(m, m->counterStep, vibrato);
    targets[bassDrum ? static_cast<uint8_t>(kToCarrier) : ch->modTarget] += ModulatorValue(ch, m, a);
  }
  AudioSlot* c = &ch->carrier;
  const int32_t ac = EnvelopeStep(c, tremolo);
  int64_t out = targets[kToOutput];
  if (ac <= kSilent) {
    PhaseStep(c, c->counterStep, vibrato);
    const int32_t v = OperatorValue(c->phaseCounter + static_cast<uint32_t>(targets[kToCarrier]), ac);
    out += bassDrum ? 2 * static_cast<int64_t>(v) : v;
  }
  *sum += out;
}

inline uint32_t NextNoiseBit(MsxAudioSynth* s) {
  uint32_t x = s->noiseSeed;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  s->noiseSeed = x;
  return x & 1;
}

void RenderRhythm(MsxAudioSynth* s, int32_t tremolo, uint32_t vibrato, int64_t* sum) {
  const int32_t n = 256 * static_cast<int32_t>(NextNoiseBit(s));
  AudioChannel* ch7 = &s->channels[7];
  AudioChannel* ch8 = &s->channels[8];
  AudioSlot* hh = &ch7->modulator;
  AudioSlot* sd = &ch7->carrier;
  AudioSlot* tom = &ch8->modulator;
  AudioSlot* cym = &ch8->carrier;

  RenderChannel(&s->channels[6], tremolo, vibrato, sum, true);

  const int32_t aS = EnvelopeStep(sd, tremolo);
  const int32_t aT = EnvelopeStep(tom, tremolo);
  const int32_t aY = EnvelopeStep(cym, tremolo);
  const int32_t aH = EnvelopeStep(hh, tremolo);

  PhaseStep(hh, 2 * hh->counterStep, vibrato);
  PhaseStep(sd, 8 * ch7->baseStep, vibrato);
  PhaseStep(tom, tom->counterStep, vibrato);
  PhaseStep(cym, 48 * ch8->baseStep, vibrato);

  const int32_t m = OperatorValue(cym->phaseCounter, n);
  const uint32_t metallic = sd->phaseCounter + static_cast<uint32_t>(m);
  int64_t r = 0;
  if (n + aS <= kSilent) r += 8 * static_cast<int64_t>(OperatorValue(hh->phaseCounter, n + aS));
  if (aT <= kSilent) r += 2 * static_cast<int64_t>(OperatorValue(tom->phaseCounter, aT));
  if (aY <= kSilent) r += 2 * static_cast<int64_t>(OperatorValue(metallic, aY));
  if (n + aH <= kSilent) r += 2 * static_cast<int64_t>(OperatorValue(metallic, n + aH));
  *sum += r;
}

// An operator whose envelope is off and stays so (no speed, below its end)
// is silent whatever its phase, and a silent operator's phase does not move.
inline bool OperatorOff(const AudioSlot* op) {
  return op->envSpeed == 0 && op->envCounter < op->envEnd && (op->envCounter >> 16) >= 8192;
}

// A channel with both operators off and an empty feedback history: rendering
// it changes nothing and adds nothing, until a register write keys it.
[[gnu::noinline]] uint32_t SkippableChannels(const MsxAudioSynth* s) {
  uint32_t mask = 0;
  for (int c = 0; c < 9; c++) {
    const AudioChannel* ch = &s->channels[c];
    if (OperatorOff(&ch->modulator) && OperatorOff(&ch->carrier) && (ch->modHistory[0] | ch->modHistory[1]) == 0)
      mask |= 1u << c;
  }
  return mask;
}

// The sample of a chip with a channel, rhythm or ADPCM to render; kept out
// of line so that a silent chip's sample stays a short call.
[[gnu::noinline]] int16_t RenderVoices(MsxAudioSynth* s, uint32_t live, bool rhythm, bool adpcm) {
  const int32_t tremolo = s->amDepthTable[(s->amCounter + s->amStep) >> 23];
  const uint32_t vibrato = static_cast<uint32_t>(s->vibDepthTable[(s->vibCounter + s->vibStep) >> 23]);
  int64_t sum = 0;
  if (adpcm) sum += AdpcmRenderSample(s->adpcmUnit);
  for (int c = 0; live; c++, live >>= 1)
    if (live & 1) RenderChannel(&s->channels[c], tremolo, vibrato, &sum, false);
  if (rhythm) RenderRhythm(s, tremolo, vibrato, &sum);

  if (sum < -0x10000000) sum = -0x10000000;
  if (sum > 0x0FFFE000) sum = 0x0FFFE000;
  s->amCounter += s->amStep;
  s->vibCounter += s->vibStep;
  return static_cast<int16_t>((sum * 8) >> 16);
}

inline void UpdateSkippable(MsxAudioSynth* s) {
  if (s->skipWrites != s->registerWrites) {
    s->skipChannels = SkippableChannels(s);
    s->skipWrites = s->registerWrites;
  }
}

inline uint32_t LiveChannels(const MsxAudioSynth* s, bool rhythm) {
  const int melodic = rhythm ? 6 : 9;
  return ~s->skipChannels & ((1u << melodic) - 1);
}

inline int16_t RenderOne(MsxAudioSynth* s) {
  UpdateSkippable(s);
  const bool rhythm = s->rhythmBits & 0x20;
  const uint32_t live = LiveChannels(s, rhythm);
  const bool adpcm = s->adpcmUnit && s->adpcmUnit->playing;
  // A silent chip only keeps its modulators running.
  if (!live && !rhythm && !adpcm) {
    s->amCounter += s->amStep;
    s->vibCounter += s->vibStep;
    return 0;
  }

  return RenderVoices(s, live, rhythm, adpcm);
}

}  // namespace

int16_t MsxAudioRenderSample(MsxAudioSynth* s) { return RenderOne(s); }

bool MsxAudioRenderBlock(MsxAudioSynth* s, int16_t* out, int count) {
  UpdateSkippable(s);
  const bool rhythm = s->rhythmBits & 0x20;
  if (LiveChannels(s, rhythm) || rhythm || (s->adpcmUnit && s->adpcmUnit->playing)) {
    for (int i = 0; i < count; ++i) out[i] = RenderOne(s);
    return true;
  }
  // Silent throughout: only the modulators move on.
  s->amCounter += static_cast<uint32_t>(count) * s->amStep;
  s->vibCounter += static_cast<uint32_t>(count) * s->vibStep;
  return false;
}
