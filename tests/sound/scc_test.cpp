// The SCC synthesizer against the chip's documented numbers.
#include <gtest/gtest.h>

#include <vector>

#include "sound/scc.h"

namespace {

constexpr uint32_t Clock = 3579545;
constexpr int Rate = 22000;

class Scc : public testing::Test {
 protected:
  void SetUp() override {
    SccSetClock(Clock, Rate);
    scc = SccCreate();
    ASSERT_NE(scc, nullptr);
    SccReset(scc);
  }
  void TearDown() override { SccDestroy(scc); }

  void Write(uint16_t address, uint8_t value) { SccWrite(scc, address, value); }
  void SquareWave(int channel) {
    for (int i = 0; i < 32; ++i) Write(static_cast<uint16_t>(0x9800 + 32 * channel + i), i < 16 ? 127 : 0x80);
  }
  void Period(int channel, int period) {
    Write(static_cast<uint16_t>(0x9880 + 2 * channel), period & 0xFF);
    Write(static_cast<uint16_t>(0x9881 + 2 * channel), static_cast<uint8_t>(period >> 8));
  }
  std::vector<int16_t> Render(int count) {
    std::vector<int16_t> out(count);
    for (auto& sample : out) sample = SccRenderSample(scc);
    return out;
  }
  static int RisingEdges(const std::vector<int16_t>& samples) {
    int edges = 0;
    for (size_t i = 1; i < samples.size(); ++i) edges += samples[i] > samples[i - 1];
    return edges;
  }

  SccSynth* scc = nullptr;
};

TEST_F(Scc, PhaseBaseAtTheMachineClock) { EXPECT_EQ(sccPhaseBase, 682440905u); }

TEST_F(Scc, ChannelFrequencyFollowsThePeriod) {
  for (int period : {20, 100, 500, 4095}) {
    SccReset(scc);
    SquareWave(0);
    Write(0x988A, 15);
    Period(0, period);
    EXPECT_EQ(scc->phaseStep[0], 682440905u / (period + 1));
    const double expected = Clock / (32.0 * (period + 1));
    EXPECT_NEAR(RisingEdges(Render(Rate)), expected, 1.5) << "period " << period;
  }
}

TEST_F(Scc, SampleTimesVolumeSumsOverChannels) {
  const struct {
    int8_t sample;
    uint8_t volume;
    int16_t out;
  } cases[] = {{127, 15, 119 * 16}, {-128, 15, -120 * 16}, {64, 8, 32 * 16}, {-1, 1, -1 * 16}, {100, 0, 0}};
  for (const auto& c : cases) {
    SccReset(scc);
    Write(0x9800, static_cast<uint8_t>(c.sample));
    Write(0x988A, c.volume);
    EXPECT_EQ(Render(1)[0], c.out) << int(c.sample) << " x " << int(c.volume);
  }
  // All five channels at full negative: -600 x 16.
  SccReset(scc);
  for (int ch = 0; ch < 4; ++ch) Write(static_cast<uint16_t>(0x9800 + 32 * ch), 0x80);
  for (int ch = 0; ch < 5; ++ch) Write(static_cast<uint16_t>(0x988A + ch), 15);
  EXPECT_EQ(Render(1)[0], -9600);
}

TEST_F(Scc, PeriodEightHaltsOnTheCurrentSample) {
  for (int i = 0; i < 32; ++i) Write(static_cast<uint16_t>(0x9800 + i), static_cast<uint8_t>(i * 4));
  Write(0x988A, 15);
  Period(0, 100);
  Render(37);
  Period(0, 8);
  EXPECT_EQ(scc->phaseStep[0], 0u);
  const auto held = Render(100);
  for (int16_t sample : held) EXPECT_EQ(sample, held[0]);
  EXPECT_NE(held[0], 0);
}

TEST_F(Scc, DeformationFrequencyBits) {
  const struct {
    uint8_t deformation;
    int period;
    uint32_t step;
  } cases[] = {
      {0x00, 0x123, 682440905u / 0x124},
      {0x02, 0x123, 682440905u / 0x24},  // low 8 bits only
      {0x01, 0x923, 682440905u / 10},    // high 4 bits only: n = 9
      {0x01, 0x823, 0},                  // high 4 bits only: n = 8 halts
      {0x03, 0xFFF, 0},                  // both: n is always 0
  };
  for (const auto& c : cases) {
    SccReset(scc);
    Write(0x98C0, c.deformation);
    Period(0, c.period);
    EXPECT_EQ(scc->phaseStep[0], c.step) << int(c.deformation) << " " << c.period;
  }
}

TEST_F(Scc, PhaseResetOnPeriodWrite) {
  Period(0, 100);
  Render(10);
  EXPECT_NE(scc->phase[0], 0u);
  Write(0x98C0, 0x20);
  Write(0x9880, 100);
  EXPECT_EQ(scc->phase[0], 0u);
}

TEST_F(Scc, RotationBlocksWritesAndTurnsTheWaveOncePerCycle) {
  Write(0x9800, 0x40);  // channel 0: one non-zero sample at position 0
  Write(0x988A, 15);
  Write(0x98E0, 0x40);
  for (int ch = 0; ch < 5; ++ch) EXPECT_EQ(scc->rotateMask[ch], 31u);
  Write(0x9801, 0x7F);
  Write(0xB880, 0x7F);  // channel 4 in the other window
  EXPECT_EQ(scc->waveform[0][1], 0);
  EXPECT_EQ(scc->waveform[4][0], 0);
  Period(0, 31);  // a waveform cycle every 7 samples
  const uint32_t samplesPerCycle = (1u << 27) / scc->phaseStep[0] + 1;
  Render(static_cast<int>(samplesPerCycle));
  EXPECT_EQ(scc->waveOffset[0], 31u);  // one position back after one wrap
  Write(0x98E0, 0x00);
  Render(static_cast<int>(samplesPerCycle));
  EXPECT_EQ(scc->waveOffset[0], 0u);  // rotation off: the offset returns to 0
}

TEST_F(Scc, DeformationBitSevenRotatesOnlyChannelsThreeAndFour) {
  Write(0x98C0, 0x80);
  EXPECT_EQ(scc->rotateMask[0], 0u);
  EXPECT_EQ(scc->rotateMask[2], 0u);
  EXPECT_EQ(scc->rotateMask[3], 31u);
  EXPECT_EQ(scc->rotateMask[4], 31u);
}

TEST_F(Scc, RegisterMap) {
  Write(0x9860, 0x11);  // channel 3 in the 0x98xx window feeds channel 4 too
  EXPECT_EQ(scc->waveform[3][0], 0x11);
  EXPECT_EQ(scc->waveform[4][0], 0x11);
  Write(0xB880, 0x22);  // channel 4 alone
  EXPECT_EQ(scc->waveform[3][0], 0x11);
  EXPECT_EQ(scc->waveform[4][0], 0x22);
  Write(0xB85F, 0x33);
  EXPECT_EQ(scc->waveform[2][31], 0x33);

  Write(0xB8A9, 0xFE);
  EXPECT_EQ(scc->period[4], 0xE00u);
  Write(0xB8AE, 0xFF);
  EXPECT_EQ(scc->volume[4], 15u);
  Write(0x988F, 0xFF);
  EXPECT_EQ(scc->channelEnable, 31u);
  Write(0xB8AF, 0x03);
  EXPECT_EQ(scc->channelEnable, 3u);

  Write(0x98FF, 0x40);  // beyond the deformation window
  Write(0xB8DF, 0x40);
  Write(0x9890, 0x40);  // unused gap
  EXPECT_EQ(scc->deformation, 0);
  Write(0x98FE, 0x21);
  EXPECT_EQ(scc->deformation, 0x21);
  EXPECT_EQ(scc->freqHigh4Only, 1u);
  EXPECT_EQ(scc->resetPhaseOnFreq, 1u);
}

TEST_F(Scc, DisabledChannelsHoldTheirPhase) {
  Period(1, 100);
  Write(0x988F, 0x01);
  Render(50);
  EXPECT_EQ(scc->phase[1], 0u);
}

TEST_F(Scc, ResetEnablesAllChannelsAndKeepsTheStep) {
  Period(2, 200);
  const uint32_t step = scc->phaseStep[2];
  Write(0x988F, 0);
  Write(0x9840, 5);
  SccReset(scc);
  EXPECT_EQ(scc->channelEnable, 0xFFu);
  EXPECT_EQ(scc->phaseStep[2], step);
  EXPECT_EQ(scc->waveform[2][0], 0);
  EXPECT_EQ(scc->period[2], 0u);
}

}  // namespace
