// OPLL: tables, register effects and rendered sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "sound/opll.h"
#include "support/signal.h"

namespace {

// Drives the OPLL synthesizer through register writes, then checks the slot and channel state
// those writes leave or the samples rendered afterwards. The lookup tables are built for one clock
// and output rate and belong to no instance, so they are set up before a synth is created, and
// tests that try other rates rebuild them for 22000 Hz at the end. Channel c owns slots 2c
// (modulator) and 2c + 1 (carrier), and patches are paired the same way. Envelope levels count
// attenuation, so a larger number is quieter.
constexpr uint32_t kClock = 3579545;
constexpr uint32_t kRate = 22000;

class Opll : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, which is why the tests use synth
  // without checking it.
  void SetUp() override {
    OpllBuildTables(kClock, kRate);
    synth = OpllCreate();
    ASSERT_NE(synth, nullptr);
  }
  void TearDown() override { OpllDestroy(synth); }

  void Write(uint32_t reg, uint32_t value) { OpllWriteRegister(synth, reg, value); }
  std::vector<int16_t> Render(int n) {
    std::vector<int16_t> out(n);
    for (int16_t& v : out) v = OpllRenderSample(synth);
    return out;
  }
  // A pure sine on the user instrument: the modulator never rises
  // (attack rate 0), the carrier holds at full level.
  void PureSineInstrument(int multiple) {
    Write(0x00, 0x20);             // modulator: sustained, multiple 0
    // The multiple must stay within 0 to 15, because higher bits would spill into the flags of the
    // same register.
    Write(0x01, 0x20 | multiple);  // carrier: sustained
    Write(0x02, 0x3F);             // modulator total level 63
    Write(0x03, 0x00);
    Write(0x04, 0x00);  // modulator attack rate 0
    Write(0x05, 0xF0);  // carrier attack 15, decay 0
    Write(0x06, 0x00);
    // Sustain level 0 leaves the carrier nothing to decay to, so it stays at full level; the low
    // nibble sets release rate 15.
    Write(0x07, 0x0F);
  }
  // Volume is an attenuation, so 0 is loudest. The key-on bit goes out in the last write, when
  // instrument, volume and the low pitch bits are already in place. For F-number 288 (0x120) and
  // block 4, register 0x10 gets 0x20 and register 0x20 gets 0x10 | 8 | 1 = 0x19.
  void PlayChannel(int c, int fnumber, int block, int volume, int instrument) {
    Write(0x30 + c, (instrument << 4) | volume);
    Write(0x10 + c, fnumber & 0xFF);
    Write(0x20 + c, 0x10 | (block << 1) | (fnumber >> 8));
  }
  OpllSynth* synth = nullptr;
};

// Skips the first samples given by from, and returns 0 when nothing is left, which avoids a
// division by zero.
double Rms(const std::vector<int16_t>& s, size_t from = 0) {
  double sum = 0;
  for (size_t i = from; i < s.size(); i++) sum += static_cast<double>(s[i]) * s[i];
  return s.size() > from ? std::sqrt(sum / (s.size() - from)) : 0;
}

// Sine entries are indices into the decibel table in steps of about 0.19 dB: entry 64 is sin 45
// degrees, 3 dB down, hence 16. The negative half wave adds 512, where the decibel table repeats
// with its sign flipped, so 512 alone is the negative peak. The half sine gives 255, the quietest
// sine value, in place of that negative half.
TEST_F(Opll, TablesHoldTheQuotedEntries) {
  const OpllTables t = OpllGetTables();
  struct {
    const char* name;
    int got, want;
  } const cases[] = {
      {"dB[0]", t.decibelToLinear[0], 2047},
      {"dB[1]", t.decibelToLinear[1], 2003},
      {"dB[2]", t.decibelToLinear[2], 1960},
      {"dB[3]", t.decibelToLinear[3], 1918},
      {"dB[4]", t.decibelToLinear[4], 1877},
      {"dB[255]", t.decibelToLinear[255], 8},
      {"dB[256]", t.decibelToLinear[256], 0},
      {"dB[512]", t.decibelToLinear[512], -2047},
      {"attack[0]", t.attackCurve[0], 128},
      {"attack[1]", t.attackCurve[1], 127},
      {"attack[2]", t.attackCurve[2], 108},
      {"attack[3]", t.attackCurve[3], 98},
      {"attack[4]", t.attackCurve[4], 90},
      {"attack[5]", t.attackCurve[5], 84},
      {"attack[118]", t.attackCurve[118] > 0, 1},
      {"attack[119]", t.attackCurve[119], 0},
      {"sine[0]", t.fullSine[0], 255},
      {"sine[1]", t.fullSine[1], 203},
      {"sine[2]", t.fullSine[2], 171},
      {"sine[3]", t.fullSine[3], 152},
      {"sine[4]", t.fullSine[4], 139},
      {"sine[5]", t.fullSine[5], 129},
      {"sine[6]", t.fullSine[6], 120},
      {"sine[7]", t.fullSine[7], 113},
      {"sine[8]", t.fullSine[8], 107},
      {"sine[64]", t.fullSine[64], 16},
      {"sine[127]", t.fullSine[127], 0},
      {"sine[128]", t.fullSine[128], 0},
      {"sine[256]", t.fullSine[256], 255 + 512},
      {"sine[383]", t.fullSine[383], 512},
      {"half[100]", t.halfSine[100], t.fullSine[100]},
      {"half[300]", t.halfSine[300], 255},
      {"pitch speed", static_cast<int>(t.pitchModulatorSpeed), 19},
      {"amplitude speed", static_cast<int>(t.amplitudeModulatorSpeed), 11},
      {"attack inc rate 15", static_cast<int>(OpllAttackIncrement(15, 3)), 0x400000},
      {"attack inc rate 0", static_cast<int>(OpllAttackIncrement(0, 9)), 0},
      {"decay inc rate 0", static_cast<int>(OpllDecayIncrement(0, 9)), 0},
      {"rate key ksr 0", OpllRateKey(300, 5, 0), 2},
      {"rate key ksr 1", OpllRateKey(300, 5, 1), 11},
      {"level no ksl", OpllLevel(511, 7, 10, 0), 20},
      {"level ksl 3", OpllLevel(511, 7, 0, 3), 112},
      {"level ksl low octave", OpllLevel(511, 0, 5, 3), 10},
  };
  // Rate key for block 5 and F-number 300: without key scale rate it is 5 >> 1 = 2, with it (5 <<
  // 1) + 1 = 11, the 1 being the F-number's top bit.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  int pmin = 1 << 30, pmax = -1, amin = 1 << 30, amax = -1;
  for (int i = 0; i < 256; i++) {
    pmin = std::min(pmin, t.pitchModulation[i]);
    pmax = std::max(pmax, t.pitchModulation[i]);
    amin = std::min(amin, t.amplitudeModulation[i]);
    amax = std::max(amax, t.amplitudeModulation[i]);
  }
  EXPECT_EQ(pmin, 253);
  EXPECT_EQ(pmax, 258);
  EXPECT_EQ(amin, 0);
  EXPECT_EQ(amax, 12);
}

TEST_F(Opll, BuiltinPatchesDecode) {
  // Each instrument takes two entries, modulator first, so instrument 1 is at 2 and 3 and
  // instrument 12 at 24 and 25. Total level and feedback exist for the modulator only, which is
  // why the carrier expects 0 for both.
  const OperatorPatch* p = OpllGetTables().builtinPatches;
  // Instrument 1: 61 61 1E 17 F0 7F 07 17.
  const OperatorPatch& m = p[2];
  const OperatorPatch& c = p[3];
  EXPECT_EQ(m.tremolo, 0);
  EXPECT_EQ(m.vibrato, 1);
  EXPECT_EQ(m.sustained, 1);
  EXPECT_EQ(m.multiple, 1);
  EXPECT_EQ(m.totalLevel, 0x1E);
  EXPECT_EQ(m.feedback, 7);
  EXPECT_EQ(m.halfWave, 0);
  EXPECT_EQ(c.halfWave, 1);
  EXPECT_EQ(c.keyScaleLevel, 0);
  EXPECT_EQ(m.attackRate, 15);
  EXPECT_EQ(c.attackRate, 7);
  EXPECT_EQ(c.decayRate, 15);
  EXPECT_EQ(m.sustainLevel, 0);
  EXPECT_EQ(m.releaseRate, 7);
  EXPECT_EQ(c.sustainLevel, 1);
  EXPECT_EQ(c.releaseRate, 7);
  EXPECT_EQ(c.totalLevel, 0);
  EXPECT_EQ(c.feedback, 0);
  // Instrument 12: 97 E1 28 07 ...: tremolo on both, key scale rate on the modulator.
  EXPECT_EQ(p[24].tremolo, 1);
  EXPECT_EQ(p[24].keyScaleRate, 1);
  EXPECT_EQ(p[25].tremolo, 1);
  EXPECT_EQ(p[25].vibrato, 1);
}

// The chip's own rate is 3579545 / 72, about 49715.9 Hz, so at 49716 Hz the scale factor is almost
// 1 and rounding returns the unscaled integers.
TEST(OpllNativeRate, ScaledTablesEqualTheirUnscaledValues) {
  OpllBuildTables(kClock, 49716);
  EXPECT_EQ(OpllPhaseIncrement(511, 7, 15), static_cast<uint32_t>((30 * 511 << 7) >> 2));
  // Multiples are stored doubled, so multiple 1 counts as 2: 200 << 3 = 1600, and >> 2 gives 400.
  // At 22000 Hz that becomes 400 * 2.2598 = 903.9, rounded to 904.
  EXPECT_EQ(OpllPhaseIncrement(100, 3, 1), static_cast<uint32_t>((2 * 100 << 3) >> 2));
  EXPECT_EQ(OpllNoiseIncrement(300, 6), 300u << 6);
  EXPECT_EQ(OpllAttackIncrement(10, 6), static_cast<uint32_t>(((2 * 3 + 12) << 12)));
  EXPECT_EQ(OpllDecayIncrement(4, 15), static_cast<uint32_t>((3 + 4) << 6));
  // These two speeds do not follow the scaling of the other tables: 8 and 4 would scale to 18 and
  // 9 at 22000 Hz, while the table test expects 19 and 11.
  EXPECT_EQ(OpllGetTables().pitchModulatorSpeed, 8u);
  EXPECT_EQ(OpllGetTables().amplitudeModulatorSpeed, 4u);
  OpllBuildTables(kClock, kRate);
  // At 22000 Hz the same entries scale by 3579545 / 72 / 22000.
  EXPECT_EQ(OpllPhaseIncrement(100, 3, 1), static_cast<uint32_t>(400 * 3579545.0 / 72 / 22000 + 0.5));
}

// The rate-scaled tables are built with integers; every entry must be what
// the double-precision formula gives, at common rates, a rate where a
// fraction lands on one half, and the lowest rate the integers serve.
TEST(OpllScaledTables, IntegersGiveTheDoubleFormulasValues) {
  for (uint32_t rate : {8192u, 11025u, 22000u, 22050u, 44100u, 48000u, 96000u}) {
    SCOPED_TRACE(rate);
    OpllBuildTables(kClock, rate);
    auto scale = [rate](uint32_t x) {
      return static_cast<uint32_t>(static_cast<double>(x) * kClock / 72.0 / rate + 0.5);
    };
    // Doubled so that multiple 0, which means one half, stays an integer.
    const int multiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    // Mismatches are counted, so a broken table gives one failure per rate instead of tens of
    // thousands.
    int wrong = 0;
    for (int f = 0; f < 512; f++)
      for (int b = 0; b < 8; b++) {
        for (int m = 0; m < 16; m++)
          wrong += OpllPhaseIncrement(f, b, m) != scale(static_cast<uint32_t>((multiplier[m] * f << b) >> 2));
        wrong += OpllNoiseIncrement(f, b) != scale(static_cast<uint32_t>(f << b));
      }
    // Rate 0 is left out: its increment is 0 whatever the key, and the formula below would shift
    // by a negative count.
    for (int r = 1; r < 16; r++)
      for (int k = 0; k < 16; k++) {
        // A quarter of the rate key raises the rate, capped at 15: rate 14 with key 15 would be 17
        // and becomes 15. The key's low two bits then choose the step within that rate.
        const int m = std::min(15, r + k / 4);
        // Attack rate 15 does not follow the formula; it has a fixed increment that finishes the
        // attack in one step.
        if (r < 15) wrong += OpllAttackIncrement(r, k) != scale(static_cast<uint32_t>(((k & 3) * 3 + 12) << (m + 1)));
        wrong += OpllDecayIncrement(r, k) != scale(static_cast<uint32_t>(((k & 3) + 4) << (m - 1)));
      }
    EXPECT_EQ(wrong, 0);
  }
  const int base[16] = {0, 18, 24, 27, 30, 32, 33, 35, 36, 37, 38, 39, 39, 40, 41, 42};
  for (int fi = 0; fi < 16; fi++)
    for (int b = 0; b < 8; b++)
      for (int k = 1; k < 4; k++) {
        // Key scaling drops by 6 for each block below 7 and never goes under zero. For fi 8, block
        // 6 and k 2: 36 - 6 = 30, halved to 15, divided by 0.375 is 40, plus 10 for volume 5 makes
        // 50.
        const int d = base[fi] - 6 * (7 - b);
        const int32_t want = 2 * 5 + (d > 0 ? static_cast<int32_t>((d >> (3 - k)) / 0.375) : 0);
        // Only the top four of the nine F-number bits select the base value, so steps of 32 visit
        // each entry once.
        EXPECT_EQ(OpllLevel(fi * 32, b, 5, k), want) << fi << " " << b << " " << k;
      }
  OpllBuildTables(kClock, kRate);
}

TEST_F(Opll, FreshInstanceIsSilent) {
  for (int16_t v : Render(4000)) ASSERT_EQ(v, 0);
  // Rhythm mode with nothing keyed: idle slots still sit at level 127,
  // which leaves at most a tiny constant from the snare.
  Write(0x0E, 0x20);
  for (int16_t v : Render(2000)) ASSERT_LE(std::abs(v), 16);
}

TEST_F(Opll, PureSineMeasuresItsFrequency) {
  struct {
    int fnumber, block, multiple;
  } const cases[] = {{288, 4, 1}, {172, 5, 1}, {400, 3, 1}, {257, 2, 2}, {300, 6, 1}};
  for (const auto& c : cases) {
    OpllReset(synth);
    PureSineInstrument(c.multiple);
    PlayChannel(0, c.fnumber, c.block, 0, 0);
    const std::vector<int16_t> s = Render(22000);
    const double chipMultiple = c.multiple == 0 ? 0.5 : c.multiple;
    // The phase wraps after 2^19 units at the chip's rate. F-number 288 in block 4 gives 288 *
    // 49716 * 16 / 524288, about 437 Hz, and the 0.5 percent tolerance allows some 2 Hz.
    const double want = c.fnumber * 49716.0 * (1 << c.block) / (1 << 19) * chipMultiple;
    EXPECT_NEAR(ToneFrequency(s, kRate), want, want * 0.005) << "F " << c.fnumber << " block " << c.block;
    EXPECT_GT(Rms(s), 1000) << "full-level sine";
  }
}

TEST_F(Opll, KeyOnTwiceRestartsNothing) {
  PureSineInstrument(1);
  PlayChannel(0, 288, 4, 0, 0);
  Render(100);
  // A copy, with nothing rendered before the comparison, so a difference can only come from the
  // second key-on.
  const OpllSlot before = synth->slots[1];
  Write(0x20, 0x10 | (4 << 1) | 1);
  EXPECT_EQ(synth->slots[1].envState, before.envState);
  EXPECT_EQ(synth->slots[1].phaseAcc, before.phaseAcc);
  EXPECT_EQ(synth->slots[1].envPhase, before.envPhase);
}

TEST_F(Opll, KeyOffReleasesOnlyTheCarrier) {
  PlayChannel(0, 288, 4, 0, 3);
  Render(200);
  const uint32_t modulatorState = synth->slots[0].envState;
  // The same pitch bits as before with the key bit cleared.
  Write(0x20, (4 << 1) | 1);
  EXPECT_EQ(synth->slots[1].envState, kEnvRelease);
  EXPECT_EQ(synth->slots[0].envState, modulatorState);
  EXPECT_EQ(synth->channels[0].keyOn, 0);
}

TEST_F(Opll, KeyOffDuringAttackStartsReleaseAtTheReachedLevel) {
  Write(0x05, 0x40);  // carrier attack rate 4: slow
  PlayChannel(0, 288, 4, 0, 0);
  Render(300);
  OpllSlot& carrier = synth->slots[1];
  ASSERT_EQ(carrier.envState, kEnvAttack);
  // Read before the key-off, which rewrites envPhase. During attack its upper bits are a position
  // on the attack curve; in the later states they are the attenuation itself. Position 4, for
  // example, stands for attenuation 90, so a release that kept the raw 4 would jump to nearly full
  // volume.
  const uint32_t position = carrier.envPhase >> 15;
  const int32_t reached = OpllGetTables().attackCurve[position];
  Write(0x20, (4 << 1) | 1);
  EXPECT_EQ(carrier.envState, kEnvRelease);
  EXPECT_EQ(carrier.envPhase, static_cast<uint32_t>(reached) << 15);
}

TEST_F(Opll, EnvelopeShapes) {
  // Carrier: attack 6, decay 5 to sustain level 6 where it holds, release 6.
  Write(0x01, 0x21);  // carrier sustained (hold at the sustain level), multiple 1
  Write(0x04, 0x00);
  Write(0x05, 0x65);
  Write(0x07, 0x66);
  PlayChannel(0, 288, 4, 0, 0);
  OpllSlot& carrier = synth->slots[1];
  std::vector<uint32_t> levels;
  int attackSamples = 0;
  // The sample limit turns an envelope that never leaves its state into a failure instead of an
  // endless loop; the decay and release loops do the same.
  while (carrier.envState == kEnvAttack && attackSamples < 100000) {
    OpllRenderSample(synth);
    levels.push_back(carrier.attenuationIndex);
    attackSamples++;
  }
  ASSERT_EQ(carrier.envState, kEnvDecay);
  for (size_t i = 1; i < levels.size(); i++) ASSERT_LE(levels[i], levels[i - 1]) << "attack gets louder";
  EXPECT_GT(attackSamples, 100);
  int decaySamples = 0;
  uint32_t last = 0;
  while (carrier.envState == kEnvDecay && decaySamples < 200000) {
    OpllRenderSample(synth);
    ASSERT_GE(carrier.attenuationIndex, last) << "decay gets quieter";
    last = carrier.attenuationIndex;
    decaySamples++;
  }
  ASSERT_EQ(carrier.envState, kEnvSustainHold);
  // One unit is 0.375 dB, so a 3 dB step is 8 units and level 6 is 48. The equality holds only if
  // the phase stops at the sustain level instead of overshooting.
  EXPECT_EQ(carrier.envPhase >> 15, 6u * 8);  // sustain level 6 of 3 dB steps
  Render(2000);
  EXPECT_EQ(carrier.envState, kEnvSustainHold);
  EXPECT_EQ(carrier.envPhase >> 15, 6u * 8);
  Write(0x20, (4 << 1) | 1);  // key off
  int releaseSamples = 0;
  while (carrier.envState == kEnvRelease && releaseSamples < 400000) {
    OpllRenderSample(synth);
    releaseSamples++;
  }
  EXPECT_EQ(carrier.envState, kEnvFinished);
  EXPECT_GT(releaseSamples, 100);
  for (int16_t v : Render(200)) EXPECT_EQ(v, 0);
}

// The rate 15 increment 0x400000 is 128 << 15, the whole attack range in a single sample.
TEST_F(Opll, AttackRate15ReachesDecayAtOnce) {
  Write(0x05, 0xF0);
  PlayChannel(0, 288, 4, 0, 0);
  OpllRenderSample(synth);
  EXPECT_EQ(synth->slots[1].envState, kEnvDecay);
}

TEST_F(Opll, UserPatchWritesReachChannelsOnInstrumentZero) {
  PlayChannel(0, 288, 4, 0, 0);
  PlayChannel(1, 288, 4, 0, 5);
  // Slot 3 is the carrier of channel 1, which plays instrument 5 and must not notice changes to
  // the user patch.
  const uint32_t other = synth->slots[3].phaseIncrement;
  Write(0x01, 0x04);  // carrier multiple 4
  EXPECT_EQ(synth->slots[1].phaseIncrement, OpllPhaseIncrement(288, 4, 4));
  EXPECT_EQ(synth->slots[3].phaseIncrement, other);
  const int32_t carrierLevel = synth->slots[1].levelOffset;
  Write(0x03, 0xC0);  // carrier key scale level 3: level offset waits for a refresh
  EXPECT_EQ(synth->slots[1].levelOffset, carrierLevel);
  // Rewriting the volume register recomputes the level. F-number 288 selects base 37, minus 18 for
  // block 4 leaves 19, and 19 / 0.375 truncates to 50, so the refresh is clearly visible against
  // volume 0.
  Write(0x30, 0x00);
  EXPECT_EQ(synth->slots[1].levelOffset, OpllLevel(288, 4, 0, 3));
}

TEST_F(Opll, StoredOnlyRegistersChangeNothingElse) {
  PlayChannel(0, 288, 4, 3, 2);
  Render(50);
  for (uint32_t reg : {0x08u, 0x0Du, 0x0Fu, 0x19u, 0x1Fu, 0x29u, 0x2Fu, 0x39u, 0x3Fu}) {
    OpllSynth before;
    // Copied bytewise because memcmp also compares padding, which a plain assignment need not
    // carry over. The two expected changes are then applied to the copy, so any other difference
    // fails.
    std::memcpy(&before, synth, sizeof before);
    Write(reg, 0xA5);
    EXPECT_EQ(synth->registers[reg], 0xA5);
    before.registers[reg] = 0xA5;
    before.registerWrites++;  // counted like every write
    EXPECT_EQ(std::memcmp(&before, synth, sizeof before), 0) << std::hex << reg;
  }
}

TEST_F(Opll, RegisterNumbersWrapAtSixtyFour) {
  Write(0x50, 0x77);
  EXPECT_EQ(synth->registers[0x10], 0x77);
  EXPECT_EQ(synth->slots[1].fnumber, 0x77);
}

// Rhythm mode replaces the instruments of channels 6 to 8 with 16 to 18 and lets slots 14 and 16
// sound by themselves, so they count as carriers and take their volume from the high nibble that
// otherwise selects the instrument. Volumes are stored times four: 9 becomes 36 and 7 becomes 28.
TEST_F(Opll, RhythmModeSwitching) {
  Write(0x36, 0x50);
  Write(0x37, 0x93);  // high-hat volume 9, snare volume 3
  Write(0x38, 0x72);
  Write(0x0E, 0x20);
  EXPECT_EQ(synth->rhythmMode, 1);
  EXPECT_EQ(synth->channels[6].instrument, 16);
  EXPECT_EQ(synth->channels[7].instrument, 17);
  EXPECT_EQ(synth->channels[8].instrument, 18);
  EXPECT_EQ(synth->slots[14].isCarrier, 1);
  EXPECT_EQ(synth->slots[16].isCarrier, 1);
  EXPECT_EQ(synth->slots[14].channelVolume, 36);
  EXPECT_EQ(synth->slots[16].channelVolume, 28);
  EXPECT_EQ(synth->slots[14].operatorPatch, &synth->patches[34]);
  // In rhythm mode the instrument nibble no longer changes channels 6-8.
  Write(0x37, 0x43);
  EXPECT_EQ(synth->channels[7].instrument, 17);
  EXPECT_EQ(synth->slots[14].channelVolume, 16);
  EXPECT_EQ(synth->slots[14].levelOffset, OpllLevel(0, 0, 16, synth->patches[34].keyScaleLevel));

  Write(0x0E, 0x30);  // bass drum on
  EXPECT_EQ(synth->slots[12].envState, kEnvAttack);
  EXPECT_EQ(synth->slots[13].envState, kEnvAttack);
  EXPECT_EQ(synth->channels[6].keyOn, 1);
  // Moves the bass drum past its attack, so that a restart by the repeated write would show.
  Render(10);
  Write(0x0E, 0x30);  // still on: not restarted
  EXPECT_NE(synth->slots[13].envState, kEnvAttack);

  // Leaving rhythm mode takes the instruments back from the high nibbles of registers 0x36 to
  // 0x38. Channel 7 gets 4, not the earlier 9, because 0x43 was written while the mode was on.
  Write(0x0E, 0x00);  // rhythm off
  EXPECT_EQ(synth->rhythmMode, 0);
  EXPECT_EQ(synth->channels[6].instrument, 5);
  EXPECT_EQ(synth->channels[7].instrument, 4);
  EXPECT_EQ(synth->channels[8].instrument, 7);
  EXPECT_EQ(synth->slots[14].isCarrier, 0);
  for (int slot = 12; slot < 18; slot++) EXPECT_EQ(synth->slots[slot].envState, kEnvFinished) << slot;
}

// Leaving the mode finishes only slots whose drum bit is clear: the snare in slot 15 goes on, slot
// 17 ends.
TEST_F(Opll, RhythmOffKeepsDrumsThatAreStillKeyed) {
  Write(0x0E, 0x20);
  Write(0x0E, 0x28);  // snare on
  Render(10);
  Write(0x0E, 0x08);  // rhythm off, snare bit still set
  EXPECT_NE(synth->slots[15].envState, kEnvFinished);
  EXPECT_EQ(synth->slots[17].envState, kEnvFinished);
}

TEST_F(Opll, EachRhythmInstrumentIsAudible) {
  struct {
    const char* name;
    int bit;
  } const drums[] = {{"bass drum", 0x10}, {"snare", 0x08}, {"tom-tom", 0x04}, {"cymbal", 0x02}, {"high-hat", 0x01}};
  for (const auto& d : drums) {
    OpllReset(synth);
    Write(0x16, 0x20);
    Write(0x26, 0x05);
    Write(0x17, 0x50);
    Write(0x27, 0x05);
    Write(0x18, 0xC0);
    Write(0x28, 0x01);
    Write(0x36, 0x00);
    Write(0x37, 0x00);
    Write(0x38, 0x00);
    // Rhythm mode with no drum keyed gives the quiet baseline, so the level measured afterwards
    // comes from the single drum bit added next.
    Write(0x0E, 0x20);
    EXPECT_LT(Rms(Render(500)), 16.0) << d.name;
    Write(0x0E, 0x20 | d.bit);
    EXPECT_GT(Rms(Render(2000)), 200.0) << d.name;
  }
}

TEST_F(Opll, ChannelWritesInRhythmModeReachTheDrums) {
  Write(0x0E, 0x20);
  Write(0x17, 0x80);
  // 0x17 holds the key bit, block 3 and F-number bit 8, which joins the earlier 0x80 to make
  // 0x180. The same write keys slot 14 although no drum bit is set, and channel 7's pitch also
  // sets a noise step.
  Write(0x27, 0x17);
  EXPECT_EQ(synth->slots[14].fnumber, 0x180);
  EXPECT_EQ(synth->slots[15].block, 3);
  EXPECT_EQ(synth->noiseStepA, OpllNoiseIncrement(0x180, 3));
  EXPECT_EQ(synth->slots[14].envState, kEnvAttack);
}

TEST_F(Opll, ResetClearsUserInstrumentAndRhythm) {
  Write(0x00, 0xFF);
  Write(0x0E, 0x3F);
  PlayChannel(2, 300, 4, 0, 0);
  OpllReset(synth);
  EXPECT_EQ(synth->rhythmMode, 0);
  EXPECT_EQ(synth->patches[0].multiple, 0);
  EXPECT_EQ(synth->slots[14].isCarrier, 0);
  for (int c = 0; c < 9; c++) EXPECT_EQ(synth->channels[c].instrument, 0);
  for (int16_t v : Render(1000)) ASSERT_EQ(v, 0);
}

// Any register value at any output rate renders without leaving the tables
// (run under the address and undefined-behaviour sanitizers), and a reset
// afterwards silences the chip.
TEST(OpllRandomWrites, RenderInsideTheTablesAndResetSilences) {
  for (uint32_t rate : {8192u, 22000u, 44100u, 49716u}) {
    OpllBuildTables(kClock, rate);
    OpllSynth* s = OpllCreate();
    ASSERT_NE(s, nullptr);
    // Seeding with the rate gives each rate its own repeatable sequence.
    std::mt19937 random(rate);
    for (int i = 0; i < 20000; i++) {
      // Register numbers run up to 255 on purpose, so the wrap at 64 is exercised too.
      OpllWriteRegister(s, random() & 0xFF, random() & 0xFF);
      for (int n = random() % 8; n > 0; n--) OpllRenderSample(s);
    }
    OpllReset(s);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(OpllRenderSample(s), 0) << rate << " Hz, sample " << i;
    OpllDestroy(s);
  }
  OpllBuildTables(kClock, kRate);
}

}  // namespace
