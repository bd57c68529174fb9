#include "sound/psg.h"

#include <cstdlib>
#include <cstring>

#include "sound/noise_register.h"

uint32_t psgClock;
int32_t psgSampleRate;
uint32_t psgTicksPerSample;

namespace {

// Amplitude per level index. A fixed level v uses index 2v; the envelope
// walks all 32 indices.
constexpr int32_t FineVolumes[32] = {0,  1,  1,  2,  2,  3,  3,  4,  5,  6,   7,   9,   11,  13,  15,  18,
                                     22, 26, 31, 37, 45, 53, 63, 76, 90, 106, 127, 151, 180, 214, 255, 255};
constexpr int32_t PairedVolumes[32] = {0,  0,  1,  1,  2,  2,  3,  3,  5,  5,  7,   7,   11,  11,  15,  15,
                                       22, 22, 31, 31, 45, 45, 63, 63, 90, 90, 127, 127, 180, 180, 255, 255};

// Adds ticks to a counter modulo 2^32. A counter that is never reduced by
// its period (a period below 2, or 0) keeps growing for as long as the chip
// plays and passes the top of the signed range after a few hours; its flag
// bits lie well below bit 31, so wrapping leaves them as they would be.
inline int32_t AddTicks(int32_t counter, uint32_t ticks) {
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + ticks);
}

}  // namespace

void PsgSetClock(uint32_t clock, int32_t rate) {
  psgClock = clock;
  psgSampleRate = rate;
  psgTicksPerSample =
      static_cast<uint32_t>(static_cast<double>(clock) * 16777216.0 / (static_cast<double>(rate) * 16.0));
}

PsgSynth* PsgCreate() {
  auto* psg = static_cast<PsgSynth*>(std::calloc(1, sizeof(PsgSynth)));
  if (psg) psg->volumeTable = FineVolumes;
  return psg;
}

void PsgSelectVolumeTable(PsgSynth* psg, int mode) { psg->volumeTable = mode == 1 ? FineVolumes : PairedVolumes; }

void PsgReset(PsgSynth* psg) {
  for (int k = 0; k < 3; ++k) {
    psg->toneCounter[k] = 0x1000;
    psg->tonePeriod[k] = 0;
    psg->toneOutput[k] = 0;
    psg->levelCode[k] = 0;
  }
  std::memset(psg->registers, 0, 16);
  psg->tickFraction = 0;
  psg->noiseShift = 0xFFFF;
  psg->noiseCounter = 64;
  psg->noisePeriod = 0;
  psg->envelopeStep = 0;
  psg->envelopeDecaying = 0;
  psg->envelopePeriod = 0;
  psg->envelopeCounter = 0;
  psg->envelopeRunning = 0;
}

void PsgWriteRegister(PsgSynth* psg, int reg, uint8_t value) {
  if (reg < 0 || reg > 15) return;
  psg->registers[reg] = value;
  switch (reg) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
      const int k = reg / 2;
      psg->tonePeriod[k] = psg->registers[2 * k] + 256 * (psg->registers[2 * k + 1] & 0x0F);
      break;
    }
    case 6: psg->noisePeriod = value == 0 ? 1 : (value & 0x1F) * 2; break;
    case 7:
      for (int k = 0; k < 3; ++k) {
        psg->toneDisabled[k] = (value >> k) & 1;
        psg->noiseDisabled[k] = (value >> (k + 3)) & 1;
      }
      break;
    case 8:
    case 9:
    case 10:
      psg->levelCode[reg - 8] = value * 2;
      if (value & 0x10) psg->envelopeRunning = 1;
      break;
    case 11:
    case 12: psg->envelopePeriod = psg->registers[11] + 256 * psg->registers[12]; break;
    case 13: {
      const uint32_t shape = value & 0x0F;
      uint32_t hold, attack, alternate;
      if (shape < 4) {
        hold = 1, attack = 0, alternate = 0;
      } else if (shape < 8) {
        hold = 1, attack = 1, alternate = 1;
      } else {
        hold = shape & 1, attack = (shape >> 2) & 1, alternate = (shape >> 1) & 1;
      }
      psg->envelopeAlternate = alternate ^ hold;
      psg->envelopeContinue = 1 - hold;
      psg->envelopeDecaying = 1 - attack;
      psg->envelopeStep = 0;
      psg->envelopeCounter = 0x10000 - psg->envelopePeriod;
      break;
    }
    default: break;
  }
}

uint8_t PsgReadRegister(const PsgSynth* psg, int reg) { return psg->registers[reg & 31]; }

namespace {

// One sample's steps of the envelope (while it runs), a tone channel and the
// noise, `ticks` ticks on: the same for a rendered sample and one moved
// over unmixed.
inline void StepEnvelope(PsgSynth* psg, uint32_t ticks) {
  psg->envelopeCounter = AddTicks(psg->envelopeCounter, ticks);
  if (psg->envelopeCounter & 0x10000) {
    psg->envelopeStep = (psg->envelopeStep + 1) & 31;
    if (psg->envelopeStep == 0) {
      psg->envelopeRunning = psg->envelopeContinue;
      psg->envelopeDecaying ^= psg->envelopeAlternate;
    }
    psg->envelopeCounter -= psg->envelopePeriod;
  }
}
inline void StepTone(PsgSynth* psg, int k, int32_t period, uint32_t ticks) {
  psg->toneCounter[k] = AddTicks(psg->toneCounter[k], ticks);
  if (psg->toneCounter[k] & 0x1000) {
    if (period < 2) {
      psg->toneOutput[k] = 1;
    } else {
      psg->toneOutput[k] ^= 1;
      psg->toneCounter[k] -= period;
    }
  }
}
inline void StepNoise(PsgSynth* psg, uint32_t ticks) {
  psg->noiseCounter = AddTicks(psg->noiseCounter, ticks);
  if (psg->noiseCounter & 0x40) {
    if (psg->noiseShift & 1) psg->noiseShift ^= 0x24000;
    psg->noiseShift >>= 1;
    psg->noiseCounter -= psg->noisePeriod;
  }
}

inline int16_t RenderOne(PsgSynth* psg) {
  const uint32_t t = psg->tickFraction + psgTicksPerSample;
  const uint32_t ticks = t >> 24;
  psg->tickFraction = t & 0xFFFFFF;

  if (psg->envelopeRunning) StepEnvelope(psg, ticks);
  StepNoise(psg, ticks);
  const int32_t noise = psg->noiseShift & 1;

  const int32_t envelopeIndex = psg->envelopeDecaying ? 31 - psg->envelopeStep : psg->envelopeStep;
  uint32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    StepTone(psg, k, psg->tonePeriod[k], ticks);
    // Level code 0 (fixed level 0) adds volumeTable[0], which is 0.
    const int32_t code = psg->levelCode[k];
    if (code && (psg->toneDisabled[k] | psg->toneOutput[k]) && (psg->noiseDisabled[k] | noise))
      sum += static_cast<uint32_t>(psg->volumeTable[(code & 0x20) ? envelopeIndex : (code & 31)]);
  }
  // Low 12 bits of the 16-bit sum, sign-extended, times 16.
  int32_t value = static_cast<int32_t>(sum & 0xFFF);
  if (value & 0x800) value -= 0x1000;
  return static_cast<int16_t>(value * 16);
}

using PsgNoise = NoiseRegister<0x24000>;

// The ticks of each of `count` samples, from the tick fraction `fraction`,
// handed to `step` one sample at a time; stops early when step returns false.
template <typename Step>
inline void EachSampleTicks(uint32_t fraction, int count, Step step) {
  for (int i = 0; i < count; ++i) {
    const uint32_t t = fraction + psgTicksPerSample;
    fraction = t & 0xFFFFFF;
    if (!step(t >> 24)) return;
  }
}

// Moves the chip on by `count` samples without mixing them: the same
// counters, noise, envelope and tone outputs as rendering them (the levels
// change none of these). Each of them moves on its own: a tone in one step
// where that is exact, else (its counter in an unusual place) sample by
// sample, as is a running envelope.
void Advance(PsgSynth* psg, int count) {
  // The most ticks a sample can bring; a tone period at least this long
  // brings its counter below bit 12 again at every overflow.
  const int32_t maxTicks = static_cast<int32_t>(psgTicksPerSample >> 24) + 1;
  const uint32_t fraction = psg->tickFraction;
  const uint64_t ticks = fraction + static_cast<uint64_t>(count) * psgTicksPerSample;
  const uint32_t total = static_cast<uint32_t>(ticks >> 24);
  if (psg->envelopeRunning) {
    EachSampleTicks(fraction, count, [psg](uint32_t sampleTicks) {
      StepEnvelope(psg, sampleTicks);
      return psg->envelopeRunning != 0;
    });
  }
  for (int k = 0; k < 3; ++k) {
    const int32_t period = psg->tonePeriod[k];
    const int32_t counter = psg->toneCounter[k];
    if (period < 2 ? psg->toneOutput[k] != 1 : period < maxTicks || counter < 0 || counter >= 0x1000) {
      EachSampleTicks(fraction, count, [psg, k, period](uint32_t sampleTicks) {
        StepTone(psg, k, period, sampleTicks);
        return true;
      });
      continue;
    }
    if (period < 2) {
      // Held high: the counter only grows.
      psg->toneCounter[k] = AddTicks(counter, total);
      continue;
    }
    // Each time the counter reaches bit 12 it drops by the period and the
    // output flips; it ends in [0x1000 - period, 0x1000).
    const int32_t reached = counter + static_cast<int32_t>(total);
    if (reached < 0x1000) {
      psg->toneCounter[k] = reached;
      continue;
    }
    const int32_t flips = (reached - 0x1000) / period + 1;
    psg->toneCounter[k] = reached - flips * period;
    psg->toneOutput[k] ^= flips & 1;
  }
  psg->tickFraction = static_cast<uint32_t>(ticks & 0xFFFFFF);
  if (psg->noiseShift < 0) {
    // (A noise register with bit 31 set, only ever loaded, shifts in ones.)
    EachSampleTicks(fraction, count, [psg](uint32_t sampleTicks) {
      StepNoise(psg, sampleTicks);
      return true;
    });
    return;
  }
  // The noise steps at every sample whose counter shows bit 6; only how many
  // times matters, so the samples are counted first. The counter's low byte
  // (all the test needs) rides above the tick fraction.
  uint32_t ticks24 = (static_cast<uint32_t>(psg->noiseCounter) << 24) | fraction;
  const uint32_t period24 = static_cast<uint32_t>(psg->noisePeriod) << 24;
  uint32_t steps = 0;
  if (!period24) {
    // Period 0 (as reset): the counter only grows.
    for (int i = 0; i < count; ++i) {
      ticks24 += psgTicksPerSample;
      steps += (ticks24 >> 30) & 1;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      ticks24 += psgTicksPerSample;
      const uint32_t due = (ticks24 >> 30) & 1;
      ticks24 -= period24 & (0u - due);
      steps += due;
    }
  }
  psg->noiseCounter = static_cast<int32_t>(static_cast<uint32_t>(psg->noiseCounter) + total -
                                           steps * static_cast<uint32_t>(psg->noisePeriod));
  psg->noiseShift = static_cast<int32_t>(PsgNoise::Steps(static_cast<uint32_t>(psg->noiseShift), steps));
}

}  // namespace

int16_t PsgRenderSample(PsgSynth* psg) { return RenderOne(psg); }

bool PsgRenderBlock(PsgSynth* psg, int16_t* out, int count) {
  if (!(psg->levelCode[0] | psg->levelCode[1] | psg->levelCode[2])) {
    Advance(psg, count);
    return false;
  }
  for (int i = 0; i < count; ++i) out[i] = RenderOne(psg);
  return true;
}

void PsgAdvance(PsgSynth* psg, int count) { Advance(psg, count); }

void PsgDestroy(PsgSynth* psg) { std::free(psg); }
