// The PSG synthesizer against the chip's documented numbers.
#include <gtest/gtest.h>

#include <vector>

#include "sound/psg.h"

namespace {

constexpr uint32_t Clock = 3579545;
constexpr int Rate = 22000;

// One PSG at 22000 Hz with the paired-step volume table, freshly reset.
class Psg : public testing::Test {
 protected:
  void SetUp() override {
    PsgSetClock(Clock, Rate);
    psg = PsgCreate();
    ASSERT_NE(psg, nullptr);
    PsgReset(psg);
    PsgSelectVolumeTable(psg, 2);
  }
  void TearDown() override { PsgDestroy(psg); }

  void Write(int reg, uint8_t value) { PsgWriteRegister(psg, reg, value); }
  std::vector<int16_t> Render(int count) {
    std::vector<int16_t> out(count);
    for (auto& sample : out) sample = PsgRenderSample(psg);
    return out;
  }
  // Tone on channel A alone at full fixed level, noise off everywhere.
  void ToneA(int period, uint8_t level = 15) {
    Write(0, period & 0xFF);
    Write(1, period >> 8);
    Write(7, 0x3E);
    Write(8, level);
  }
  static int RisingEdges(const std::vector<int16_t>& samples) {
    int edges = 0;
    for (size_t i = 1; i < samples.size(); ++i) edges += samples[i] > samples[i - 1];
    return edges;
  }

  PsgSynth* psg = nullptr;
};

TEST_F(Psg, TicksPerSampleAtTheMachineClock) {
  EXPECT_EQ(psgTicksPerSample, 170610226u);
  EXPECT_EQ(psgClock, Clock);
  EXPECT_EQ(psgSampleRate, Rate);
}

TEST_F(Psg, ToneFrequencyFollowsThePeriod) {
  for (int period : {50, 100, 254, 1000}) {
    PsgReset(psg);
    ToneA(period);
    const double expected = Clock / (32.0 * period);
    EXPECT_NEAR(RisingEdges(Render(Rate)), expected, 1.5) << "period " << period;
  }
}

TEST_F(Psg, FixedLevelsUseEveryOtherTableEntry) {
  const int levels[16] = {0, 1, 2, 3, 5, 7, 11, 15, 22, 31, 45, 63, 90, 127, 180, 255};
  for (int level = 0; level < 16; ++level) {
    ToneA(0, static_cast<uint8_t>(level));  // period 0: the square wave sticks at 1
    for (int16_t sample : Render(40)) ASSERT_EQ(sample, 16 * levels[level]) << "level " << level;
  }
}

// The envelope walks all 32 entries: the fine table has a distinct level on
// each step, the paired one holds each level for two steps.
TEST_F(Psg, VolumeTablesDifferOnOddEnvelopeSteps) {
  for (int table : {1, 2}) {
    PsgReset(psg);
    PsgSelectVolumeTable(psg, table);
    Write(7, 0x3E);
    Write(11, 1);
    Write(13, 8);
    Write(8, 0x10);
    const auto samples = Render(3);  // indices 30, 29, 28
    EXPECT_EQ(samples[0], 255 * 16);
    EXPECT_EQ(samples[1], (table == 1 ? 214 : 180) * 16) << "table " << table;
    EXPECT_EQ(samples[2], 180 * 16);
  }
}

TEST_F(Psg, TonePeriodsZeroAndOneGiveAConstantLevel) {
  for (int period : {0, 1}) {
    PsgReset(psg);
    ToneA(period);
    for (int16_t sample : Render(500)) ASSERT_EQ(sample, 255 * 16) << "period " << period;
  }
}

TEST_F(Psg, AllThreeChannelsAddUp) {
  for (int reg : {0, 1, 2, 3, 4, 5}) Write(reg, 0);
  Write(7, 0x38);
  Write(8, 15);
  Write(9, 15);
  Write(10, 15);
  EXPECT_EQ(Render(1)[0], 3 * 255 * 16);
}

TEST_F(Psg, PeriodShorterThanATickBurstTogglesThenPauses) {
  ToneA(3);  // about 10 ticks per sample, toggling needs 3
  const auto samples = Render(2000);
  int toggles = 0, holds = 0;
  for (size_t i = 1; i < samples.size(); ++i) (samples[i] != samples[i - 1] ? toggles : holds)++;
  EXPECT_GT(toggles, 0);
  EXPECT_GT(holds, 0);  // the counter's bit 12 clears by itself every so often
}

// A counter that is never reduced (tone period 0 or 1, noise period 0, an
// envelope period 0) gains about ten ticks a sample for as long as the machine
// runs: after some hours it passes the top of its 32-bit range and goes on
// counting from the bottom, its flag bits behaving as before.
TEST_F(Psg, CountersThatAreNeverReducedWrapAroundAfterHoursOfPlay) {
  ToneA(0);
  Write(6, 0x20);  // noise period 0
  Write(11, 0);    // envelope period 0
  Write(12, 0);
  Write(13, 8);
  Write(9, 0x10);                          // channel B on the envelope, so that it runs
  Write(7, 0x3C);                          // tones A and B, no noise
  const int32_t nearTop = INT32_MAX - 40;  // a few samples below the top
  for (int32_t& counter : psg->toneCounter) counter = nearTop;
  psg->noiseCounter = nearTop;
  psg->envelopeCounter = nearTop;
  for (int16_t sample : Render(20)) ASSERT_GE(sample, 255 * 16);  // tone A stays high
  EXPECT_LT(psg->toneCounter[0], 0);
  EXPECT_LT(psg->noiseCounter, 0);
  EXPECT_LT(psg->envelopeCounter, 0);
}

TEST_F(Psg, NoiseShiftsAtItsPeriod) {
  Write(7, 0x07);  // noise only
  Write(6, 10);
  int shifts = 0;
  int32_t previous = psg->noiseShift;
  for (int i = 0; i < Rate; ++i) {
    PsgRenderSample(psg);
    shifts += psg->noiseShift != previous;
    previous = psg->noiseShift;
  }
  EXPECT_NEAR(shifts, Clock / (32.0 * 10), 3.0);
}

TEST_F(Psg, NoiseRegisterValues) {
  const struct {
    uint8_t value;
    int period;
  } cases[] = {{0, 1}, {1, 2}, {31, 62}, {0x20, 0}, {0xE5, 10}};
  for (const auto& c : cases) {
    Write(6, c.value);
    EXPECT_EQ(psg->noisePeriod, c.period) << int(c.value);
  }
}

TEST_F(Psg, NoisePeriodZeroShiftsEverySampleWhileTheFlagIsSet) {
  Write(6, 0x20);
  int32_t previous = psg->noiseShift;
  int shifts = 0;
  for (int i = 0; i < 400; ++i) {
    PsgRenderSample(psg);
    const bool flag = psg->noiseCounter & 0x40;  // nothing is subtracted from the counter
    ASSERT_EQ(psg->noiseShift != previous, flag) << i;
    shifts += flag;
    previous = psg->noiseShift;
  }
  EXPECT_GT(shifts, 100);
  EXPECT_LT(shifts, 300);
}

TEST_F(Psg, NoiseFollowsTheShiftRegister) {
  Write(7, 0x37);  // channel A noise only
  Write(8, 15);
  Write(6, 1);
  for (int i = 0; i < 2000; ++i) {
    const int16_t sample = PsgRenderSample(psg);
    ASSERT_EQ(sample, (psg->noiseShift & 1) ? 255 * 16 : 0) << i;
  }
}

// Envelope period 1 makes one envelope step per sample, so each sample shows
// the next step's level.
TEST_F(Psg, EnvelopeShapes) {
  enum After { Silent, Full, Repeat, Reverse };
  const struct {
    int shape;
    bool falls;
    After after;
  } cases[] = {{0, true, Silent},   {3, true, Silent}, {4, false, Silent},   {7, false, Silent},
               {8, true, Repeat},   {9, true, Silent}, {10, true, Reverse},  {11, true, Full},
               {12, false, Repeat}, {13, false, Full}, {14, false, Reverse}, {15, false, Silent}};
  const int paired[32] = {0,  0,  1,  1,  2,  2,  3,  3,  5,  5,  7,   7,   11,  11,  15,  15,
                          22, 22, 31, 31, 45, 45, 63, 63, 90, 90, 127, 127, 180, 180, 255, 255};
  auto level = [&](int index) { return 16 * paired[index]; };
  for (const auto& c : cases) {
    PsgReset(psg);
    Write(0, 0);
    Write(7, 0x3E);
    Write(11, 1);
    Write(12, 0);
    Write(13, static_cast<uint8_t>(c.shape));
    Write(8, 0x10);
    const auto samples = Render(96);
    // The first cycle: steps 1..31, then step 0 of the next.
    for (int step = 1; step < 32; ++step)
      ASSERT_EQ(samples[step - 1], level(c.falls ? 31 - step : step)) << "shape " << c.shape << " step " << step;
    for (int i = 31; i < 96; ++i) {
      const int step = (i + 1) & 31;
      int want = 0;
      switch (c.after) {
        case Silent: want = 0; break;
        case Full: want = 255 * 16; break;
        case Repeat: want = level(c.falls ? 31 - step : step); break;
        case Reverse: {
          const bool falling = (((i + 1) / 32) & 1) ? !c.falls : c.falls;
          want = level(falling ? 31 - step : step);
          break;
        }
      }
      ASSERT_EQ(samples[i], want) << "shape " << c.shape << " sample " << i;
    }
  }
}

TEST_F(Psg, EnvelopeStepLastsSixteenTicksPerPeriodUnit) {
  Write(7, 0x3E);
  Write(11, 0x00);
  Write(12, 0x01);  // period 256: a step every 256 ticks
  Write(13, 12);    // repeated rise
  Write(8, 0x10);
  const int steps = [&] {
    int changes = 0;
    int32_t previous = psg->envelopeStep;
    for (int i = 0; i < Rate; ++i) {
      PsgRenderSample(psg);
      changes += psg->envelopeStep != previous;
      previous = psg->envelopeStep;
    }
    return changes;
  }();
  EXPECT_NEAR(steps, Clock / (16.0 * 256), 2.0);
}

TEST_F(Psg, ShapeWriteAfterAOneShotWaitsForALevelWrite) {
  Write(7, 0x3E);
  Write(11, 1);
  Write(13, 0);  // one fall
  Write(8, 0x10);
  Render(64);
  EXPECT_EQ(psg->envelopeRunning, 0u);
  Write(13, 0);
  EXPECT_EQ(psg->envelopeStep, 0);
  const auto held = Render(10);
  for (int16_t sample : held) EXPECT_EQ(sample, 255 * 16);  // step 0 of a fall, not moving
  Write(8, 0x10);
  EXPECT_EQ(Render(1)[0], 255 * 16);  // step 1: index 30
  EXPECT_EQ(Render(1)[0], 180 * 16);  // step 2: index 29
}

TEST_F(Psg, RegisterFileReadsBackWhatWasWritten) {
  Write(1, 0xFF);
  EXPECT_EQ(PsgReadRegister(psg, 1), 0xFF);
  EXPECT_EQ(psg->tonePeriod[0], 0xF00);
  Write(16, 0x12);
  Write(31, 0x34);
  EXPECT_EQ(PsgReadRegister(psg, 16), 0);
  EXPECT_EQ(PsgReadRegister(psg, 31), 0);
  EXPECT_EQ(PsgReadRegister(psg, 33), 0xFF);  // the number is taken modulo 32
  Write(14, 0x5A);
  EXPECT_EQ(PsgReadRegister(psg, 14), 0x5A);
}

TEST_F(Psg, ResetKeepsTheMixerBitsButClearsTheRegisters) {
  Write(7, 0x3F);
  Write(8, 15);
  PsgReset(psg);
  EXPECT_EQ(PsgReadRegister(psg, 7), 0);
  EXPECT_EQ(psg->toneDisabled[0], 1);
  EXPECT_EQ(psg->noiseDisabled[2], 1);
  EXPECT_EQ(psg->levelCode[0], 0);
  EXPECT_EQ(psg->noiseShift, 0xFFFF);
}

}  // namespace
