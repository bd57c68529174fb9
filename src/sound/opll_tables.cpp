// OPLL module tables: computed once for a chip clock and an output rate.
#include "sound/opll_internal.h"

#include <cmath>

OpllTableSet opllTables;

namespace {

constexpr double kTwoPi = 6.28318530717958;

// The built-in instrument set in the chip's register 0-7 format, one
// instrument per row.
// clang-format off
const uint8_t kBuiltinPatchBytes[19][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x7F, 0x07, 0x17},
    {0x13, 0x41, 0x0F, 0x0D, 0xCE, 0xF5, 0x43, 0x23},
    {0x03, 0x01, 0x9A, 0x04, 0xF3, 0xF4, 0x13, 0x23},
    {0x21, 0x61, 0x1D, 0x07, 0xFA, 0x64, 0x30, 0x28},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x18, 0x28},
    {0x31, 0x02, 0x16, 0x05, 0x90, 0x71, 0x00, 0x10},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x80, 0x10, 0x17},
    {0x23, 0x21, 0x2D, 0x16, 0xC0, 0x70, 0x07, 0x07},
    {0x61, 0x21, 0x1B, 0x06, 0x64, 0x65, 0x18, 0x18},
    {0x61, 0x61, 0x0C, 0x18, 0x85, 0xA0, 0x79, 0x07},
    {0x23, 0x21, 0x87, 0x11, 0xF0, 0xA4, 0x00, 0xF7},
    {0x97, 0xE1, 0x28, 0x07, 0xFF, 0xF3, 0x02, 0xF8},
    {0x61, 0x10, 0x0C, 0x05, 0xF2, 0xC4, 0x40, 0xC8},
    {0x01, 0x01, 0x56, 0x03, 0xB4, 0xB2, 0x23, 0x58},
    {0x61, 0x41, 0x89, 0x03, 0xF1, 0xF4, 0xF0, 0x13},
    {0x04, 0x21, 0x16, 0x00, 0xDF, 0xF8, 0xFF, 0xF8},
    {0x23, 0x32, 0x00, 0x00, 0xD8, 0xF7, 0xF8, 0xF7},
    {0x25, 0x18, 0x00, 0x00, 0xF8, 0xDA, 0xF8, 0x55},
};
// clang-format on

const int32_t kMultiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
const int32_t kKeyScaleBase[16] = {0, 18, 24, 27, 30, 32, 33, 35, 36, 37, 38, 39, 39, 40, 41, 42};

uint32_t scaleClock;
uint32_t scaleRate;

// Converts a value computed for the chip's own rate to the output rate.
uint32_t Scale(double x) {
  if (scaleRate == 49716) return static_cast<uint32_t>(x);
  return static_cast<uint32_t>(x * static_cast<double>(scaleClock) / 72.0 / static_cast<double>(scaleRate) + 0.5);
}

// Scale of the whole numbers x, x + step, x + 2 step, ... in integers (a
// processor without an FPU spends hundreds of instructions on each double
// operation). x scaled plus one half is the fraction (2 x clock + 72 rate) /
// (144 rate); its whole part is what Scale's doubles give unless it lies
// within their rounding error of a whole number, and there Scale itself
// decides. Its error stays below 2^-28 for rates of 8192 and up, far inside
// the 2^-20 margin used here; lower rates always take Scale.
class ScaledSequence {
 public:
  ScaledSequence(uint32_t x, uint32_t step)
      : x(x), step(step), den(144 * uint64_t{scaleRate}), direct(scaleRate == 49716 || scaleRate < 8192) {
    if (direct) return;
    const uint64_t num = 2 * uint64_t{x} * scaleClock + 72 * uint64_t{scaleRate};
    whole = static_cast<uint32_t>(num / den);
    rest = num % den;
    const uint64_t stepNum = 2 * uint64_t{step} * scaleClock;
    stepWhole = static_cast<uint32_t>(stepNum / den);
    stepRest = stepNum % den;
  }
  // The scaled value of the current number, then on to the next one.
  uint32_t Next() {
    uint32_t value;
    if (direct) {
      value = Scale(static_cast<double>(x));
    } else {
      const uint64_t margin = (den >> 20) + 1;
      value = (rest < margin || den - rest < margin) ? Scale(static_cast<double>(x)) : whole;
      whole += stepWhole;
      rest += stepRest;
      if (rest >= den) {
        rest -= den;
        whole++;
      }
    }
    x += step;
    return value;
  }

 private:
  uint32_t x, step;
  uint64_t den;
  bool direct;
  uint32_t whole = 0, stepWhole = 0;
  uint64_t rest = 0, stepRest = 0;
};

uint32_t ScaleWhole(uint32_t x) { return ScaledSequence(x, 0).Next(); }

// The fields that both operators keep in the same bits: the flag and
// multiple byte, the attack/decay byte and the sustain/release byte.
void DecodeOperator(OperatorPatch& op, uint8_t flags, uint8_t attackDecay, uint8_t sustainRelease) {
  op.tremolo = flags >> 7;
  op.vibrato = (flags >> 6) & 1;
  op.sustained = (flags >> 5) & 1;
  op.keyScaleRate = (flags >> 4) & 1;
  op.multiple = flags & 0x0F;
  op.attackRate = attackDecay >> 4;
  op.decayRate = attackDecay & 0x0F;
  op.sustainLevel = sustainRelease >> 4;
  op.releaseRate = sustainRelease & 0x0F;
}

}  // namespace

void OpllDecodePatch(const uint8_t* b, OperatorPatch* modulator, OperatorPatch* carrier) {
  OperatorPatch& m = *modulator;
  OperatorPatch& c = *carrier;
  DecodeOperator(m, b[0], b[4], b[6]);
  m.totalLevel = b[2] & 0x3F;
  m.feedback = b[3] & 0x07;
  m.keyScaleLevel = b[2] >> 6;
  m.halfWave = (b[3] >> 3) & 1;

  DecodeOperator(c, b[1], b[5], b[7]);
  c.totalLevel = 0;
  c.feedback = 0;
  c.keyScaleLevel = b[3] >> 6;
  c.halfWave = (b[3] >> 4) & 1;
}

void OpllBuildTables(uint32_t clock, uint32_t rate) {
  OpllTableSet& t = opllTables;
  if (rate == 0) rate = 49716;  // no output rate: keep the chip's own
  scaleClock = clock;
  scaleRate = rate;

  for (int i = 0; i < 256; i++) {
    t.pitchModulation[i] = static_cast<int32_t>(256.0 * std::pow(2.0, 13.75 * std::sin(kTwoPi * i / 256) / 1200.0));
    t.amplitudeModulation[i] = static_cast<int32_t>((std::sin(kTwoPi * i / 256) + 1.0) * 6.3999999999999995);
  }

  for (int i = 0; i < 512; i++) {
    int16_t v = 0;
    if (i < 256) v = static_cast<int16_t>(2047.0 * std::pow(10.0, -0.1875 * i / 20.0));
    t.decibelToLinear[i] = v;
    t.decibelToLinear[512 + i] = static_cast<int16_t>(-v);
  }

  t.attackCurve[0] = 128;
  for (int j = 1; j < 128; j++) {
    int32_t v = static_cast<int32_t>(127.0 - 128.0 * std::log(j) / std::log(128.0));
    t.attackCurve[j] = v < 0 ? 0 : v;
  }

  for (int i = 0; i < 128; i++) {
    double s = std::sin(kTwoPi * i / 512);
    int32_t v = 255;
    if (s != 0.0) {
      v = -static_cast<int32_t>(20.0 * std::log10(s) / 0.1875);
      if (v > 255) v = 255;
    }
    t.fullSine[i] = static_cast<uint16_t>(v);
  }
  for (int i = 0; i < 128; i++) t.fullSine[255 - i] = t.fullSine[i];
  for (int i = 0; i < 256; i++) t.fullSine[256 + i] = static_cast<uint16_t>(t.fullSine[i] + 512);
  for (int i = 0; i < 256; i++) {
    t.halfSine[i] = t.fullSine[i];
    t.halfSine[256 + i] = t.fullSine[0];
  }

  for (int i = 0; i < 19; i++)
    OpllDecodePatch(kBuiltinPatchBytes[i], &t.builtinPatches[2 * i], &t.builtinPatches[2 * i + 1]);

  // (multiplier x f << b) >> 2 grows by multiplier << b with every fourth f.
  for (int b = 0; b < 8; b++) {
    for (int m = 0; m < 16; m++)
      for (int first = 0; first < 4; first++) {
        ScaledSequence scaled(static_cast<uint32_t>((kMultiplier[m] * first << b) >> 2),
                              static_cast<uint32_t>(kMultiplier[m] << b));
        for (int f = first; f < 512; f += 4) t.phaseIncrement[f][b][m] = scaled.Next();
      }
    ScaledSequence scaled(0, 1u << b);
    for (int f = 0; f < 512; f++) t.noiseIncrement[f][b] = scaled.Next();
  }

  for (int r = 0; r < 16; r++)
    for (int k = 0; k < 16; k++) {
      int m = r + k / 4;
      if (m > 15) m = 15;
      if (r == 0)
        t.attackIncrement[r][k] = 0;
      else if (r == 15)
        t.attackIncrement[r][k] = 0x400000;
      else
        t.attackIncrement[r][k] = ScaleWhole(static_cast<uint32_t>(((k & 3) * 3 + 12) << (m + 1)));
      t.decayIncrement[r][k] = r == 0 ? 0 : ScaleWhole(static_cast<uint32_t>(((k & 3) + 4) << (m - 1)));
    }

  for (int fi = 0; fi < 16; fi++)
    for (int b = 0; b < 8; b++)
      for (int l = 0; l < 64; l++)
        for (int k = 0; k < 4; k++) {
          int32_t v = 2 * l;
          int d = kKeyScaleBase[fi] - 6 * (7 - b);
          // n / 0.375 is 8n / 3, a whole number or a third away from one.
          if (k > 0 && d > 0) v += (8 * (d >> (3 - k))) / 3;
          t.level[fi][b][l][k] = v;
        }

  for (int fi = 0; fi < 2; fi++)
    for (int b = 0; b < 8; b++) {
      t.rateKey[fi][b][0] = b / 2;
      t.rateKey[fi][b][1] = 2 * b + fi;
    }

  uint32_t n = clock / 72;
  if (n == 0) n = 1;
  if (rate == 49716) {
    t.pitchModulatorSpeed = static_cast<uint32_t>(419430.4 / n);
    t.amplitudeModulatorSpeed = static_cast<uint32_t>(242483.2 / n);
  } else {
    t.pitchModulatorSpeed = Scale(419430.4 / n);
    t.amplitudeModulatorSpeed = Scale(242483.2 / n);
  }

  for (int i = 0; i < 15; i++) t.sustainLevel[i] = static_cast<uint32_t>(i) * 0x40000;
  t.sustainLevel[15] = 0x400000;
  t.built = 1;
}

OpllTables OpllGetTables() {
  const OpllTableSet& t = opllTables;
  return {t.pitchModulation, t.amplitudeModulation, t.decibelToLinear,        t.attackCurve, t.fullSine, t.halfSine,
          t.builtinPatches,  t.pitchModulatorSpeed, t.amplitudeModulatorSpeed};
}

uint32_t OpllPhaseIncrement(int f, int b, int m) { return opllTables.phaseIncrement[f & 511][b & 7][m & 15]; }
uint32_t OpllAttackIncrement(int r, int k) { return opllTables.attackIncrement[r & 15][k & 15]; }
uint32_t OpllDecayIncrement(int r, int k) { return opllTables.decayIncrement[r & 15][k & 15]; }
uint32_t OpllNoiseIncrement(int f, int b) { return opllTables.noiseIncrement[f & 511][b & 7]; }
int32_t OpllLevel(int f, int b, int l, int k) { return opllTables.level[(f & 511) / 32][b & 7][l & 63][k & 3]; }
int32_t OpllRateKey(int f, int b, int k) { return opllTables.rateKey[(f & 511) / 256][b & 7][k & 1]; }
