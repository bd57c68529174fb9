// Rendering in blocks against rendering sample by sample: every chip gives
// the same samples and ends in the same state, silent or not, whatever the
// block lengths; moving a chip on unmixed (a run nobody listens to) leaves
// the state of rendering; and the noise registers' many-steps-at-once path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/adpcm.h"
#include "sound/msx_audio.h"
#include "sound/noise_register.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"

namespace {

constexpr uint32_t Clock = 3579545;
constexpr int Length = 3000;  // samples rendered per case
// Block lengths taken in turn, cut short at the next write.
constexpr int BlockLengths[] = {1, 5, 128, 64, 3, 128, 100, 127, 2};

struct Write {
  int sample;  // written before this sample
  int reg;
  int value;
};

// Renders Length samples of `block` and of `single` (set up alike) in turn,
// applying the writes to both at their samples, and hands each block's
// samples to `check` with the single samples beside them. Without
// `sameSamples` the block's samples are not compared (a block that only
// moves the chip on).
template <typename Chip, typename Block, typename Single, typename Apply, typename Check>
void RenderBoth(Chip* block, Chip* single, const std::vector<Write>& writes, Block renderBlock, Single renderSingle,
                Apply apply, Check check, bool sameSamples = true) {
  int16_t blockOut[128], singleOut[128];
  size_t nextWrite = 0;
  int turn = 0;
  for (int at = 0; at < Length;) {
    while (nextWrite < writes.size() && writes[nextWrite].sample <= at) {
      apply(block, writes[nextWrite]);
      apply(single, writes[nextWrite]);
      ++nextWrite;
    }
    int count = BlockLengths[turn++ % std::size(BlockLengths)];
    if (at + count > Length) count = Length - at;
    if (nextWrite < writes.size() && at + count > writes[nextWrite].sample) count = writes[nextWrite].sample - at;
    const bool any = renderBlock(block, blockOut, count);
    for (int i = 0; i < count; ++i) singleOut[i] = renderSingle(single);
    if (!any) std::memset(blockOut, 0, sizeof blockOut);  // a silent block leaves its buffer as it was
    for (int i = 0; i < count && sameSamples; ++i) ASSERT_EQ(blockOut[i], singleOut[i]) << "sample " << at + i;
    check(at + count);
    at += count;
  }
}

// ---- PSG --------------------------------------------------------------------

struct PsgCase {
  const char* name;
  int rate;
  std::vector<Write> writes;
  void (*loaded)(PsgSynth*) = nullptr;  // fields as only a loaded state holds them
};

TEST(PsgBlocks, GiveTheSamplesAndStateOfSingleSamples) {
  const PsgCase cases[] = {
      {"fresh chip", 22000, {}},
      {"the start-up's mixer and noise", 22000, {{0, 7, 0xB8}, {0, 6, 0}, {0, 15, 0x8F}}},
      // At 22000 Hz a sample brings at most 11 ticks: periods from 11 on
      // move in one step, shorter ones sample by sample.
      {"silent tones at and above the one-step bound", 22000, {{0, 0, 11}, {0, 2, 12}, {0, 4, 0xFF}, {0, 6, 3}}},
      {"a silent tone below it", 22000, {{0, 0, 10}, {0, 6, 3}}},
      {"a silent tone shortened below it", 22000, {{0, 0, 0x2C}, {0, 1, 1}, {50, 0, 10}, {50, 1, 0}}},
      {"long periods, noise 62",
       22000,
       {{0, 0, 0x2C}, {0, 1, 1}, {0, 3, 0x0F}, {0, 4, 0xFF}, {0, 5, 0x0F}, {0, 6, 31}}},
      {"noise period 0", 22000, {{0, 6, 0x20}, {0, 2, 200}}},
      {"envelope running at level 0", 22000, {{0, 11, 3}, {0, 13, 0x0E}, {0, 8, 0x10}, {40, 8, 0}}},
      {"period raised while the counter is far past its bit",
       22000,
       {{0, 0, 1}, {0, 2, 1}, {700, 0, 0x40}, {700, 2, 0x40}, {1900, 3, 2}}},
      {"a tone heard, then silenced",
       22000,
       {{0, 0, 100}, {0, 7, 0x30}, {0, 6, 5}, {0, 8, 12}, {0, 9, 0x10}, {300, 8, 0}, {300, 9, 0}, {2000, 10, 15}}},
      {"44100 Hz: at and above the bound", 44100, {{0, 0, 6}, {0, 2, 7}, {0, 4, 100}, {0, 6, 1}}},
      {"44100 Hz: below it", 44100, {{0, 0, 5}}},
      {"8192 Hz: at and above the bound", 8192, {{0, 0, 28}, {0, 2, 29}, {0, 5, 0x0F}, {0, 6, 31}}},
      {"8192 Hz: below it", 8192, {{0, 0, 27}}},
      {"a loaded noise register with bit 31 set, an envelope and a tone past their bits",
       22000,
       {{0, 0, 100}, {0, 7, 0x30}, {0, 8, 15}, {0, 9, 0x10}, {0, 11, 2}, {0, 13, 0x0A}},
       [](PsgSynth* psg) {
         psg->noiseShift = static_cast<int32_t>(0x80012345u);
         psg->toneCounter[2] = 0x96FB8;
         psg->tonePeriod[2] = 100;
       }},
  };
  for (const PsgCase& c : cases) {
    SCOPED_TRACE(c.name);
    PsgSetClock(Clock, c.rate);
    PsgSynth* block = PsgCreate();
    PsgSynth* single = PsgCreate();
    ASSERT_TRUE(block && single);
    auto start = [&c](PsgSynth* psg) {
      PsgReset(psg);
      PsgSelectVolumeTable(psg, 2);
      if (c.loaded) c.loaded(psg);
    };
    start(block);
    start(single);
    auto write = [](PsgSynth* psg, const Write& w) { PsgWriteRegister(psg, w.reg, static_cast<uint8_t>(w.value)); };
    auto same = [&](int at) { ASSERT_EQ(std::memcmp(block, single, sizeof(PsgSynth)), 0) << "after sample " << at; };
    RenderBoth(block, single, c.writes, PsgRenderBlock, PsgRenderSample, write, same);
    // Moved on unmixed, heard or not: the state of rendering every sample.
    start(block);
    start(single);
    auto advance = [](PsgSynth* psg, int16_t*, int count) {
      PsgAdvance(psg, count);
      return false;
    };
    RenderBoth(block, single, c.writes, advance, PsgRenderSample, write, same, false);
    PsgDestroy(block);
    PsgDestroy(single);
  }
  PsgSetClock(Clock, 22000);
}

// ---- SCC --------------------------------------------------------------------

// SCC writes as (address, value) pairs in a Write's reg and value.
std::vector<Write> SccTone(int channel, int period, int sample = 0) {
  std::vector<Write> writes;
  for (int i = 0; i < 32; ++i) writes.push_back({sample, 0x9800 + 32 * channel + i, (i * 29) & 0xFF});
  writes.push_back({sample, 0x9880 + 2 * channel, period & 0xFF});
  writes.push_back({sample, 0x9881 + 2 * channel, period >> 8});
  writes.push_back({sample, 0x988A + channel, 15});
  return writes;
}

std::vector<Write> Joined(std::vector<std::vector<Write>> parts) {
  std::vector<Write> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  std::stable_sort(all.begin(), all.end(), [](const Write& a, const Write& b) { return a.sample < b.sample; });
  return all;
}

TEST(SccAdvance, LeavesTheStateOfRenderingEverySample) {
  const struct {
    const char* name;
    std::vector<Write> writes;
    void (*loaded)(SccSynth*);  // fields as only a loaded state holds them
  } cases[] = {
      {"fresh chip", {}, nullptr},
      {"five tones, the shortest period and a long one",
       Joined({SccTone(0, 9), SccTone(1, 10), SccTone(2, 100), SccTone(3, 4095), SccTone(4, 777)}), nullptr},
      {"all waveforms rotating, then still again",
       Joined({SccTone(0, 40), SccTone(3, 300), {{0, 0x98C0, 0x40}, {1700, 0x98C0, 0x00}}}), nullptr},
      {"channels 3 and 4 rotating", Joined({SccTone(3, 50), SccTone(4, 61), {{0, 0x98C0, 0x80}}}), nullptr},
      {"phase reset by period writes, a channel disabled, a halted one",
       Joined({SccTone(0, 33),
               SccTone(1, 200),
               SccTone(2, 5),
               {{0, 0x98C0, 0x20}, {900, 0x9880, 0x44}, {1200, 0x988F, 0x1D}}}),
       nullptr},
      {"a loaded phase above the wrap bit, a huge step and an odd rotation mask", SccTone(0, 60),
       [](SccSynth* s) {
         s->phase[0] = 0xFFFFFFF;
         s->phaseStep[1] = 0xF0000000u;
         s->volume[1] = 3;
         s->rotateMask[2] = 15;
         s->phaseStep[2] = 50000000;
         SccRefreshLiveChannels(s);
       }},
  };
  SccSetClock(Clock, 22000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SccSynth* block = SccCreate();
    SccSynth* single = SccCreate();
    ASSERT_TRUE(block && single);
    for (SccSynth* scc : {block, single}) {
      SccReset(scc);
      if (c.loaded) c.loaded(scc);
    }
    auto advance = [](SccSynth* scc, int16_t*, int count) {
      SccAdvance(scc, count);
      return false;
    };
    RenderBoth(
        block, single, c.writes, advance, SccRenderSample,
        [](SccSynth* scc, const Write& w) {
          SccWrite(scc, static_cast<uint16_t>(w.reg), static_cast<uint8_t>(w.value));
        },
        [&](int at) { ASSERT_EQ(std::memcmp(block, single, sizeof(SccSynth)), 0) << "after sample " << at; }, false);
    SccDestroy(block);
    SccDestroy(single);
  }
}

// ---- OPLL -------------------------------------------------------------------

// Every field a state file holds: the modulators, noise and the values the
// last sample left, and each slot's saved fields whole.
void ExpectSameOpll(const OpllSynth* a, const OpllSynth* b, int at) {
  EXPECT_EQ(a->vibratoPhase, b->vibratoPhase) << at;
  EXPECT_EQ(a->tremoloPhase, b->tremoloPhase) << at;
  EXPECT_EQ(a->vibratoValue, b->vibratoValue) << at;
  EXPECT_EQ(a->tremoloValue, b->tremoloValue) << at;
  EXPECT_EQ(a->noiseSeed, b->noiseSeed) << at;
  EXPECT_EQ(a->whiteNoiseLevel, b->whiteNoiseLevel) << at;
  EXPECT_EQ(a->noisePhaseA, b->noisePhaseA) << at;
  EXPECT_EQ(a->noiseLevelA, b->noiseLevelA) << at;
  EXPECT_EQ(a->noisePhaseB, b->noisePhaseB) << at;
  EXPECT_EQ(a->noiseLevelB, b->noiseLevelB) << at;
  for (int s = 0; s < 18; ++s) {
    const OpllSlotSaved& x = a->slots[s];
    const OpllSlotSaved& y = b->slots[s];
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << at << " slot " << s;
  }
}

// Nine channels keyed with instruments of every kind (feedback, vibrato,
// tremolo, held and decaying envelopes, half waves), some released later.
// Channel 0 plays the user instrument: tremolo and vibrato on both
// operators, the modulator's half wave, the most feedback.
std::vector<Write> NineChannels() {
  std::vector<Write> writes = {{0, 0x00, 0xE1}, {0, 0x01, 0xC2}, {0, 0x02, 0x10}, {0, 0x03, 0x0F},
                               {0, 0x04, 0xD3}, {0, 0x05, 0xF4}, {0, 0x06, 0x35}, {0, 0x07, 0x46}};
  for (int c = 0; c < 9; ++c) {
    writes.push_back({0, 0x30 + c, (c << 4) | (c & 3)});
    writes.push_back({0, 0x10 + c, 0x40 + 23 * c});
    writes.push_back({0, 0x20 + c, 0x10 | ((c % 8) << 1) | (c & 1) | (c == 4 ? 0x20 : 0)});
  }
  for (int c = 0; c < 9; c += 2) writes.push_back({900 + 100 * c, 0x20 + c, (c % 8) << 1});
  return writes;
}

TEST(OpllBlocks, GiveTheSamplesAndStateOfSingleSamples) {
  std::vector<Write> rhythm = NineChannels();
  for (const Write& w : std::vector<Write>{{0, 0x0E, 0x3F}, {700, 0x0E, 0x20}, {701, 0x0E, 0x35}, {2200, 0x0E, 0x20}})
    rhythm.push_back(w);
  const struct {
    const char* name;
    std::vector<Write> writes;
  } cases[] = {
      {"fresh chip", {}},
      {"a note keyed, released and finished, then any write",
       {{0, 0x30, 0x10}, {0, 0x10, 0x80}, {0, 0x20, 0x18}, {300, 0x20, 0x08}, {2500, 0x0E, 0x00}}},
      {"rhythm on, then off", {{0, 0x0E, 0x20}, {10, 0x0E, 0x3F}, {1500, 0x0E, 0x00}}},
      {"nine channels of every kind", NineChannels()},
      {"six channels and the rhythm struck twice", rhythm},
  };
  OpllBuildTables(Clock, 22000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpllSynth* block = OpllCreate();
    OpllSynth* single = OpllCreate();
    ASSERT_TRUE(block && single);
    RenderBoth(
        block, single, c.writes, OpllRenderBlock, OpllRenderSample,
        [](OpllSynth* s, const Write& w) {
          OpllWriteRegister(s, static_cast<uint32_t>(w.reg), static_cast<uint32_t>(w.value));
        },
        [&](int at) { ExpectSameOpll(block, single, at); });
    OpllDestroy(block);
    OpllDestroy(single);
  }
}

// ---- MSX-AUDIO --------------------------------------------------------------

void WriteAudio(MsxAudioSynth* s, int reg, int value) {
  MsxAudioWritePort(s, 0, static_cast<uint8_t>(reg));
  MsxAudioWritePort(s, 1, static_cast<uint8_t>(value));
}

// 256 bytes of sample memory from address 0, played at a rate that ends the
// sample some 1800 samples in.
std::vector<Write> ShortAdpcmSample() {
  std::vector<Write> writes = {{0, 0x09, 0x00}, {0, 0x0A, 0x00}, {0, 0x0B, 63}, {0, 0x0C, 0x00}};
  for (int i = 0; i < 256; ++i) writes.push_back({0, 0x0F, (i * 37) & 0xFF});
  for (const Write& w : std::vector<Write>{{0, 0x10, 0x00}, {0, 0x11, 0x20}, {0, 0x12, 0xC0}, {0, 0x07, 0x80}})
    writes.push_back(w);
  return writes;
}

TEST(MsxAudioBlocks, GiveTheSamplesAndStateOfSingleSamples) {
  const struct {
    const char* name;
    std::vector<Write> writes;
  } cases[] = {
      {"fresh chip", {}},
      {"a note keyed and released",
       {{0, 0x20, 0x01},
        {0, 0x23, 0x01},
        {0, 0x43, 0x00},
        {0, 0x63, 0xF4},
        {0, 0x83, 0x1F},
        {0, 0xA0, 0x80},
        {0, 0xB0, 0x31},
        {400, 0xB0, 0x11}}},
      {"rhythm", {{0, 0xBD, 0x3F}, {1200, 0xBD, 0x00}}},
      {"ADPCM that ends inside a block", ShortAdpcmSample()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MsxAudioSynth* block = MsxAudioCreate(14, Clock, 22000, 256);
    MsxAudioSynth* single = MsxAudioCreate(14, Clock, 22000, 256);
    ASSERT_TRUE(block && single);
    RenderBoth(
        block, single, c.writes, MsxAudioRenderBlock, MsxAudioRenderSample,
        [](MsxAudioSynth* s, const Write& w) { WriteAudio(s, w.reg, w.value); },
        [&](int at) {
          EXPECT_EQ(block->amCounter, single->amCounter) << at;
          EXPECT_EQ(block->vibCounter, single->vibCounter) << at;
          EXPECT_EQ(block->noiseSeed, single->noiseSeed) << at;
          const AdpcmUnit& a = *block->adpcmUnit;
          const AdpcmUnit& b = *single->adpcmUnit;
          EXPECT_EQ(a.playing, b.playing) << at;
          EXPECT_EQ(a.endOfSample, b.endOfSample) << at;
          EXPECT_EQ(a.nibbleAddress, b.nibbleAddress) << at;
          for (int ch = 0; ch < 9; ++ch) {
            EXPECT_EQ(block->channels[ch].carrier.envCounter, single->channels[ch].carrier.envCounter) << at;
            EXPECT_EQ(block->channels[ch].carrier.phaseCounter, single->channels[ch].carrier.phaseCounter) << at;
          }
        });
    if (c.writes.size() > 100) {
      EXPECT_FALSE(block->adpcmUnit->playing) << "the sample should have ended";
    }
    MsxAudioDestroy(block);
    MsxAudioDestroy(single);
  }
}

// ---- Noise registers ------------------------------------------------------

template <uint32_t Feedback>
void ExpectStepsAreSingleSteps() {
  using Noise = NoiseRegister<Feedback>;
  uint32_t seed = 0x12345678;
  for (int trial = 0; trial < 64; ++trial) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t start = trial < 2 ? (trial ? 0xFFFFFFFFu : 0xFFFFu) : seed;
    uint32_t stepped = start;
    for (uint32_t count = 0; count <= 40; ++count) {
      ASSERT_EQ(Noise::Steps(start, count), stepped) << std::hex << start << " " << std::dec << count;
      stepped = Noise::Step(stepped);
    }
  }
}

TEST(NoiseRegister, ManyStepsAtOnceAreSingleSteps) {
  ExpectStepsAreSingleSteps<0x24000>();  // PSG
  ExpectStepsAreSingleSteps<0x12000>();  // OPLL
}

}  // namespace
