// MSX-AUDIO: tables, ports and status, FM sound, rhythm and the ADPCM unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sound/adpcm.h"
#include "sound/msx_audio.h"
#include "sound/sound.h"
#include "support/signal.h"
#include "support/state_stream.h"

namespace {

// The clock in Hz that the timer periods are counted in. Divided by 72 it gives about 49716 Hz,
// the chip rate that both the expected tone frequencies and the ADPCM nibble rate are worked out
// from.
constexpr uint32_t kClock = 3579545;
// Output samples per second in the fixture's tests, so Render(22000) is one second of sound.
constexpr uint32_t kRate = 22000;

// Gives each test a new chip. The tests set it up through its two ports, move time on by rendering
// samples or advancing the timers, then check the status, the sound or the fields of the synth
// directly.
class MsxAudio : public ::testing::Test {
 protected:
  // The last argument is the sample memory in kilobytes: 256 puts the last byte at 0x3FFFF. A
  // first argument of 0 creates a chip without an ADPCM unit, so the second assertion keeps tests
  // from running into a null adpcmUnit.
  void SetUp() override {
    synth = MsxAudioCreate(14, kClock, kRate, 256);
    ASSERT_NE(synth, nullptr);
    ASSERT_NE(synth->adpcmUnit, nullptr);
  }
  // googletest calls this even when an ASSERT_ macro has left the test body early, so the tests
  // need no cleanup of their own.
  void TearDown() override { MsxAudioDestroy(synth); }

  // Port 0 latches the register number and port 1 sends the value to it. The latch stays in place
  // afterwards, so a later access to port 1 reaches the same register.
  void Write(uint8_t reg, uint8_t value) {
    MsxAudioWritePort(synth, 0, reg);
    MsxAudioWritePort(synth, 1, value);
  }
  // Bit 0x80 is the interrupt request, 0x40 and 0x20 the two timers, 0x10 the end of an ADPCM
  // sample and 0x08 buffer ready.
  uint8_t Status() { return MsxAudioReadPort(synth, 0); }
  // Rendering is what moves envelopes and ADPCM playback forward, so some tests call this only to
  // let time pass and drop the result.
  std::vector<int16_t> Render(int n) {
    std::vector<int16_t> out(n);
    for (int16_t& v : out) v = MsxAudioRenderSample(synth);
    return out;
  }
  // Channel c as a pure sine: the modulator never rises (attack rate 0),
  // the carrier holds at full level.
  void PureSine(int c, int multiple) {
    // Operator offsets run in groups of six, three modulators and then their three carriers, so a
    // channel's carrier sits 3 above its modulator. Channel 3 has its modulator at 0x08 and its
    // carrier at 0x0B, which is why the carrier writes below use 0x23 + m and so on.
    static const int kModulator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    const int m = kModulator[c];
    Write(0x20 + m, 0x20);
    Write(0x40 + m, 0x3F);
    Write(0x60 + m, 0x00);
    Write(0x80 + m, 0x0F);
    // Bit 0x20 makes the envelope hold at its sustain level while the key is down. The multiple
    // shares the register's low four bits, so it must stay within 0 to 15.
    Write(0x23 + m, 0x20 | multiple);
    Write(0x43 + m, 0x00);
    Write(0x63 + m, 0xF0);
    Write(0x83 + m, 0x0F);
  }
  // The low byte goes first, so the pitch is complete when the second write sets the key bit 0x20.
  // F-number 580 (0x244) in block 4 becomes 0x44 and then 0x20 | 0x10 | 0x02 = 0x32. Nothing is
  // masked: fnumber must stay below 1024 and block below 8.
  void KeyOn(int c, int fnumber, int block) {
    Write(0xA0 + c, fnumber & 0xFF);
    Write(0xB0 + c, 0x20 | (block << 2) | (fnumber >> 8));
  }
  // Fills sample memory from address 0 through the data register.
  void LoadSample(const std::vector<uint8_t>& bytes) {
    // The stop register counts units of four bytes and includes the last unit: 1024 bytes give
    // 255, which is stop address 255 x 4 + 3 = 1023. The size must be a multiple of four, or the
    // bytes left over would lie past the stop address.
    const int units = static_cast<int>(bytes.size() / 4) - 1;
    Write(0x09, 0x00);
    Write(0x0A, 0x00);
    Write(0x0B, units & 0xFF);
    Write(0x0C, units >> 8);
    for (uint8_t b : bytes) Write(0x0F, b);
  }
  MsxAudioSynth* synth = nullptr;
};

// Sums in double because three squares of a full-scale sample already exceed 32 bits. An empty
// list gives 0 instead of a division by zero.
double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// The entries show how the tables chain. A sine entry is an index into the level table: 4095 is
// silence, 0 the positive peak, and 8192 and up the same levels negated. The envelope table holds
// the attack curve in its first 4096 entries and then a straight fall, so entry 5000 is 5000 -
// 4096 = 904.
TEST_F(MsxAudio, TablesHoldTheQuotedEntries) {
  const MsxAudioTables t = MsxAudioGetTables();
  struct {
    const char* name;
    // Wide enough for the negative level entries and for 32-bit unsigned speeds alike, so a single
    // comparison serves all rows.
    int64_t got, want;
  } const cases[] = {
      {"level[0]", t.levelTable[0], 67108863},
      {"level[4094]", t.levelTable[4094], 1069},
      {"level[4095]", t.levelTable[4095], 0},
      {"level[8191]", t.levelTable[8191], 0},
      {"level[8192]", t.levelTable[8192], -67108863},
      {"level[12287]", t.levelTable[12287], 0},
      {"sine[0]", t.sineTable[0], 4095},
      {"sine[1024]", t.sineTable[1024], 4095},
      {"sine[512]", t.sineTable[512], 0},
      {"sine[1536]", t.sineTable[1536], 8192},
      {"sine[1] = sine[1023]", t.sineTable[1], t.sineTable[1023]},
      {"sine[1025]", t.sineTable[1025], 8192 + t.sineTable[1]},
      {"envelope[0]", t.envelopeCurve[0], 4088},
      {"envelope[4095]", t.envelopeCurve[4095], 0},
      {"envelope[4096]", t.envelopeCurve[4096], 0},
      {"envelope[5000]", t.envelopeCurve[5000], 904},
      {"envelope[8192]", t.envelopeCurve[8192], 4095},
      {"attack speed 4", synth->attackSpeedTable[4], 4293},
      {"attack speed 5", synth->attackSpeedTable[5], 5367},
      {"attack speed 6", synth->attackSpeedTable[6], 6440},
      {"attack speed 60", synth->attackSpeedTable[60], 0x0FFFFFFF},
      {"attack speed 75", synth->attackSpeedTable[75], 0x0FFFFFFF},
      {"decay speed 4", synth->decaySpeedTable[4], 310},
      {"decay speed 5", synth->decaySpeedTable[5], 387},
      {"decay speed 6", synth->decaySpeedTable[6], 465},
      {"decay speed 75", synth->decaySpeedTable[75], synth->decaySpeedTable[60]},
      {"decay speed 3", synth->decaySpeedTable[3], 0},
      {"amStep", synth->amStep, 718231},
      {"vibStep", synth->vibStep, 1242345},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // The minima start at 999, above the largest vibrato entry of 258, so the first entry read
  // replaces them.
  int tmax = 0, dmax = 0, vmin = 999, vmax = 0, wmin = 999, wmax = 0;
  for (int i = 0; i < 512; i++) {
    tmax = std::max(tmax, t.tremoloShallow[i]);
    dmax = std::max(dmax, t.tremoloDeep[i]);
    vmin = std::min(vmin, t.vibratoShallow[i]);
    vmax = std::max(vmax, t.vibratoShallow[i]);
    wmin = std::min(wmin, t.vibratoDeep[i]);
    wmax = std::max(wmax, t.vibratoDeep[i]);
  }
  EXPECT_EQ(tmax, 42);
  EXPECT_EQ(dmax, 204);
  EXPECT_EQ(vmin, 254);
  EXPECT_EQ(vmax, 257);
  EXPECT_EQ(wmin, 253);
  EXPECT_EQ(wmax, 258);
}

// The level table and the attack curve come from cheap estimates with the
// pow() formula deciding close calls: every entry must be the formula's.
TEST_F(MsxAudio, LevelAndAttackTablesAreThePowFormulas) {
  const MsxAudioTables t = MsxAudioGetTables();
  int wrong = 0;
  // Stops before entry 4095, which is forced to 0 for silence, while the formula would still give
  // more than a thousand there (entry 4094 is 1069).
  for (int i = 0; i < 4095; i++) {
    // One step is 0.0234375 dB, so 4096 steps span 96 dB. The cast drops the fraction, and the
    // table has to do the same. Mismatches are only counted, so a broken table gives one failure
    // rather than thousands.
    const int32_t level = static_cast<int32_t>(67108863.0 / std::pow(10.0, i * 0.0234375 / 20.0));
    wrong += t.levelTable[i] != level || t.levelTable[8192 + i] != -level;
  }
  // Entry 0 is (4095/4096)^8 x 4096 = 4088.006, cut to the 4088 quoted in the test above.
  for (int i = 0; i < 4096; i++)
    wrong += t.envelopeCurve[i] != static_cast<int32_t>(std::pow((4095.0 - i) / 4096.0, 8) * 4096.0);
  EXPECT_EQ(wrong, 0);
}

TEST_F(MsxAudio, IdleChipReadsNoFlagsHoweverOftenItIsRead) {
  // Programs find the chip by its status: an idle one, or-ed with 06h, reads 06h.
  for (int i = 0; i < 4; i++) EXPECT_EQ(Status() | 0x06, 0x06) << "read " << i;
  // Far more than the longest period of either timer: 256 x 288 = 73728 cycles for timer 1 and 256
  // x 1152 = 294912 for timer 2.
  MsxAudioAdvanceTimers(synth, 1000000);
  EXPECT_EQ(Status(), 0x00) << "stopped timers raise nothing";
  EXPECT_FALSE(MsxAudioInterruptRequested(synth));
}

// Each timer overflows after (256 - preset) counts of its own step, raises its
// flag and the interrupt request, and keeps counting from its preset.
TEST_F(MsxAudio, IntervalTimersRaiseTheirFlagsAtTheRateTheRegistersSet) {
  struct Case {
    const char* name;
    uint8_t presetRegister, preset, start, flag;
    // (256 - preset) times the step, which is 288 cycles for timer 1 and 1152 for timer 2. Preset
    // 0xF0 leaves 16 counts, so 18432 cycles.
    uint32_t period;  // processor cycles
  } const cases[] = {
      {"timer 1, one count", 0x02, 0xFF, 0x01, 0x40, 288},
      {"timer 1, 100 counts", 0x02, 156, 0x01, 0x40, 100 * 288},
      {"timer 2, 16 counts", 0x03, 0xF0, 0x02, 0x20, 16 * 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the timer and clears the masks left by the previous case.
    MsxAudioReset(synth);
    Write(c.presetRegister, c.preset);
    Write(0x04, c.start);
    // Splitting the period into all but one cycle and then the last one pins the overflow to the
    // exact cycle, and shows that cycles left over from one call count in the next.
    MsxAudioAdvanceTimers(synth, c.period - 1);
    EXPECT_EQ(Status(), 0x00) << "one cycle before the overflow";
    MsxAudioAdvanceTimers(synth, 1);
    EXPECT_EQ(Status(), 0x80 | c.flag);
    EXPECT_EQ(Status(), 0x80 | c.flag) << "reading leaves the flag up";
    // Bit 0x80 only clears flags. The start bits sent along with it are not taken, or the timer
    // would have stopped here and the second overflow below would not come.
    Write(0x04, 0x80);
    EXPECT_EQ(Status(), 0x00) << "the flag reset drops flag and request";
    MsxAudioAdvanceTimers(synth, c.period - 1);
    EXPECT_EQ(Status(), 0x00) << "the timer counts again from its preset";
    MsxAudioAdvanceTimers(synth, 1);
    EXPECT_EQ(Status(), 0x80 | c.flag);
    // The mask bits of register 0x04 sit at the same positions as the flags in the status, so the
    // flag's own value masks it.
    Write(0x04, c.flag);
    EXPECT_EQ(Status(), 0x00) << "masking drops the flag";
    MsxAudioAdvanceTimers(synth, 10 * c.period);
    EXPECT_EQ(Status(), 0x00) << "a masked flag does not rise";
    Write(0x04, 0x00);
    MsxAudioAdvanceTimers(synth, 10 * c.period);
    EXPECT_EQ(Status(), 0x00) << "a stopped timer does not count";
  }
}

TEST_F(MsxAudio, BufferReadyRisesWhenTheProcessorHandsOverSampleMemory) {
  Write(0x0B, 0xFF);  // stop address at the end of memory
  Write(0x0C, 0xFF);
  // The flag rises on this write, before any byte is sent, because the unit can already take the
  // first one.
  Write(0x07, 0x60);  // the processor writes sample memory
  EXPECT_EQ(Status(), 0x88);
  Write(0x04, 0x80);
  Write(0x0F, 0x12);
  EXPECT_EQ(Status(), 0x88) << "after a byte is taken";
  // The flag is still up from the byte before. The mask bit both drops it and keeps the next byte
  // from raising it again.
  Write(0x04, 0x08);
  Write(0x0F, 0x34);
  EXPECT_EQ(Status(), 0x00) << "masked";
}

TEST_F(MsxAudio, PortReadsWithoutADataLatchReturnZero) {
  Write(0x0F, 0x12);  // latch stays 0x0F
  // Moves the latch away from the data register without writing a value, so the read must give 0
  // and not the 0x12 sent before.
  MsxAudioWritePort(synth, 0, 0x20);
  EXPECT_EQ(MsxAudioReadPort(synth, 1), 0);
}

TEST_F(MsxAudio, FreshInstanceIsSilent) {
  for (int16_t v : Render(4000)) ASSERT_EQ(v, 0);
  // Rhythm mode on with no drum bit set must not produce a sound by itself.
  Write(0xBD, 0x20);
  for (int16_t v : Render(2000)) ASSERT_EQ(v, 0);
}

TEST_F(MsxAudio, PureSineMeasuresItsFrequency) {
  struct {
    int channel, fnumber, block, multiple;
  } const cases[] = {{0, 580, 4, 1}, {3, 345, 5, 1}, {8, 800, 3, 1}, {5, 512, 2, 2}, {1, 1000, 4, 1}};
  for (const auto& c : cases) {
    MsxAudioReset(synth);
    PureSine(c.channel, c.multiple);
    KeyOn(c.channel, c.fnumber, c.block);
    const std::vector<int16_t> s = Render(22000);
    // The phase advances at the chip's 49716 Hz whatever the output rate is. F-number 580 in block
    // 4 gives 580 x 49716 x 16 / 1048576 = 440 Hz, and the multiple scales that.
    const double want = c.fnumber * 49716.0 * (1 << c.block) / (1 << 20) * c.multiple;
    EXPECT_NEAR(ToneFrequency(s, kRate), want, want * 0.005)
        << "channel " << c.channel << " F " << c.fnumber << " block " << c.block;
    // Makes sure the frequency was measured on a real tone and not on a faint remainder.
    EXPECT_GT(Rms(s), 3000);
  }
}

TEST_F(MsxAudio, EnvelopeShapes) {
  PureSine(0, 1);
  Write(0x63, 0x65);  // carrier attack 6, decay 5
  Write(0x83, 0x46);  // sustain level 4, release 6
  KeyOn(0, 580, 4);
  // The envelope position runs from 0 to 0x10000000 during the attack and on to 0x20000000, which
  // is silence, during decay and release.
  AudioSlot& c = synth->channels[0].carrier;
  int samples = 0;
  uint32_t last = 0;
  // The sample limit ends the loop if the attack never finishes; the mode check after it then
  // reports the failure.
  while (c.envMode == kAudioAttack && samples < 100000) {
    MsxAudioRenderSample(synth);
    ASSERT_GE(c.envCounter, last);
    last = c.envCounter;
    samples++;
  }
  EXPECT_GT(samples, 50);
  ASSERT_EQ(c.envMode, kAudioDecay);
  samples = 0;
  // Holding is not a mode of its own: the slot stays in decay with a speed of 0, so the speed is
  // what tells that the sustain level was reached.
  while (c.envSpeed != 0 && samples < 400000) {
    MsxAudioRenderSample(synth);
    samples++;
  }
  EXPECT_EQ(c.envMode, kAudioDecay) << "held at the sustain level";
  // One sustain step is 0x800000, a thirty-second of the 96 dB range or 3 dB, so level 4 holds 12
  // dB below the peak.
  EXPECT_EQ(c.envCounter, 0x10000000u + 4 * 0x800000u);
  const double sustained = Rms(Render(2000));
  // The same block and upper F-number bits as in KeyOn with only the key bit cleared, so the pitch
  // does not move during the release.
  Write(0xB0, (4 << 2) | 2);  // key off
  EXPECT_EQ(c.envMode, kAudioRelease);
  const double released = Rms(Render(4000));
  EXPECT_LT(released, sustained);
  Render(60000);
  EXPECT_EQ(c.envCounter, 0x20000000u);
  for (int16_t v : Render(100)) EXPECT_EQ(v, 0);
}

// A program that sends an instrument's settings again while its note is held
// must not restart the decay or move the held level.
TEST_F(MsxAudio, WritesDuringTheHoldKeepTheLevel) {
  // The writes build on each other, so their order matters: the sustain level goes from 4 to 2 and
  // then to 6 while the same note is held.
  struct {
    const char* name;
    uint8_t reg, value;
  } const writes[] = {
      {"same decay rate", 0x63, 0xFA},
      {"louder sustain level", 0x83, 0x26},
      {"quieter sustain level, then the rates", 0x83, 0x66},
      {"the rates after it", 0x63, 0xFA},
  };
  PureSine(0, 1);
  Write(0x63, 0xFA);  // carrier attack 15, decay 10
  Write(0x83, 0x46);  // sustain level 4, release 6
  KeyOn(0, 580, 4);
  Render(3000);
  AudioSlot& c = synth->channels[0].carrier;
  // Once the level is held, the end point is already moved to the far end of the range and only
  // the zero speed keeps the envelope in place. A write that restored a speed here would let the
  // note fade out.
  ASSERT_EQ(c.envEnd, 0x20000000u) << "held at the sustain level";
  ASSERT_EQ(c.envSpeed, 0u);
  const double held = Rms(Render(2000));
  for (const auto& w : writes) {
    Write(w.reg, w.value);
    // Six windows cover 12000 samples, over half a second, so a slow drift shows up that a single
    // window could miss.
    for (int window = 0; window < 6; window++)
      EXPECT_NEAR(Rms(Render(2000)), held, held * 0.01) << w.name << ", window " << window;
    EXPECT_EQ(c.envCounter, 0x10000000u + 4 * 0x800000u) << w.name;
  }
  Write(0xB0, (4 << 2) | 2);  // key off: the release starts from the held level
  EXPECT_EQ(c.envCounter, 0x10000000u + 4 * 0x800000u);
  EXPECT_EQ(c.envEnd, 0x20000000u);
  EXPECT_GT(c.envSpeed, 0u);
}

TEST_F(MsxAudio, KeyOffDuringAttackJumpsToFullLevel) {
  PureSine(0, 1);
  Write(0x63, 0x10);  // carrier attack rate 1: slow
  KeyOn(0, 580, 4);
  Render(100);
  AudioSlot& c = synth->channels[0].carrier;
  // Confirms the attack is still under way after 100 samples; otherwise the jump checked below
  // would not be tested.
  ASSERT_LT(c.envCounter, 0x10000000u);
  // The attack and the fall use different curves, so a release cannot go on from an attack
  // position. It starts at 0x10000000, the peak, however far the attack had come.
  Write(0xB0, (4 << 2) | 2);
  EXPECT_EQ(c.envMode, kAudioRelease);
  EXPECT_EQ(c.envCounter, 0x10000000u);
  EXPECT_EQ(c.envEnd, 0x20000000u);
}

TEST_F(MsxAudio, KeyScaleRateChangeLeavesTheRunningSegment) {
  PureSine(0, 1);
  Write(0x63, 0x30);
  KeyOn(0, 580, 4);
  AudioSlot& c = synth->channels[0].carrier;
  const uint32_t speed = c.envSpeed;
  Write(0x23, 0x31);  // key scale rate on
  // Shows that the write did recompute the slot's rate, without which the next check would hold
  // trivially. envSpeed is the speed in use, and it changes only with a new segment.
  EXPECT_NE(c.attackSpeed, speed);
  EXPECT_EQ(c.envSpeed, speed);
}

TEST_F(MsxAudio, CompositeSineModeDefersTotalLevel) {
  PureSine(0, 1);
  KeyOn(0, 580, 4);
  AudioSlot& c = synth->channels[0].carrier;
  Write(0x08, 0x80);
  // With bit 0x80 of register 0x08 set, the new level is kept back until the next frequency write.
  Write(0x43, 0x10);
  EXPECT_EQ(c.totalAttenuation, 0);
  // Differs from the 0x44 that KeyOn wrote, so this is a true change of pitch. The level then
  // arrives as 16 x 32 = 512 steps of 0.0234375 dB, which is 12 dB.
  Write(0xA0, 0x45);  // frequency change
  EXPECT_EQ(c.totalAttenuation, 0x10 * 32);
}

TEST_F(MsxAudio, EachRhythmInstrumentIsAudible) {
  struct {
    const char* name;
    uint8_t bit;
  } const drums[] = {{"bass drum", 0x10}, {"snare", 0x08}, {"tom-tom", 0x04}, {"cymbal", 0x02}, {"high-hat", 0x01}};
  for (const auto& d : drums) {
    MsxAudioReset(synth);
    // These six are the modulators and carriers of channels 6 to 8, the operators the drums are
    // played on.
    for (int op : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}) {
      Write(0x20 + op, 0x21);
      Write(0x40 + op, 0x00);
      Write(0x60 + op, 0xF0);
      Write(0x80 + op, 0x0F);
    }
    for (int c = 6; c < 9; c++) {
      Write(0xA0 + c, 0x40);
      // The key bit stays clear, so whatever sounds below was started by register 0xBD and not by
      // the channel.
      Write(0xB0 + c, (4 << 2) | 1);
    }
    Write(0xBD, 0x20);
    // Silence with rhythm mode on but no drum keyed shows that the sound measured next comes from
    // the one drum bit.
    EXPECT_EQ(Rms(Render(500)), 0.0) << d.name;
    Write(0xBD, 0x20 | d.bit);
    EXPECT_GT(Rms(Render(2000)), 500.0) << d.name;
  }
}

TEST_F(MsxAudio, RhythmOffKeysNothingOff) {
  Write(0x20 + 0x13, 0x21);  // bass drum carrier holds at the sustain level
  Write(0x60 + 0x13, 0xF0);
  Write(0xA6, 0x40);
  Write(0xB6, 4 << 2);
  Write(0xBD, 0x30);
  Render(10);
  // Clears the rhythm bit and the bass drum bit together. Neither operator may enter release, so
  // the held carrier goes on sounding.
  Write(0xBD, 0x00);
  EXPECT_NE(synth->channels[6].carrier.envMode, kAudioRelease);
  EXPECT_NE(synth->channels[6].modulator.envMode, kAudioRelease);
  EXPECT_GT(Rms(Render(200)), 1000.0);
  // Keying channel 6 on and off through its own register still works after rhythm mode and does
  // release the carrier.
  Write(0xB6, 0x20);
  Write(0xB6, 0x00);
  EXPECT_EQ(synth->channels[6].carrier.envMode, kAudioRelease);
}

TEST_F(MsxAudio, OutputIsLimited) {
  // No sample is rendered between the key-ons, so nine equal sines start together and their peaks
  // add up beyond 16 bits.
  for (int c = 0; c < 9; c++) {
    PureSine(c, 1);
    Write(0xC0 + c, 0x01);  // additive: the modulator sounds too
    KeyOn(c, 580, 4);
  }
  for (int op : {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12}) {
    Write(0x40 + op, 0x00);
    Write(0x60 + op, 0xF0);
  }
  const std::vector<int16_t> s = Render(4000);
  // Samples exactly at either end of the range show that the sum is held at the limit.
  int peaks = 0;
  for (int16_t v : s) peaks += (v == 32767 || v == -32768);
  EXPECT_GT(peaks, 0);
}

TEST_F(MsxAudio, ReleaseRateZeroHoldsWhateverTheKeyScaleRate) {
  PureSine(0, 1);
  Write(0x23, 0x31);  // key scale rate on: the rate key reaches 9 at block 4
  // Speeds are looked up by four times the rate plus the rate key, up to 4 x 15 + 15 = 75. Rate 0
  // has to be a case of its own, or the key of 9 would pick a running speed and the note would
  // fade.
  Write(0x83, 0x00);  // release rate 0
  KeyOn(0, 580, 4);
  Render(100);
  Write(0xB0, (4 << 2) | 2);
  EXPECT_EQ(synth->channels[0].carrier.envSpeed, 0u);
  const double before = Rms(Render(2000));
  EXPECT_NEAR(Rms(Render(2000)), before, before * 0.01);
}

TEST_F(MsxAudio, ResetSilencesDrumsForGood) {
  Write(0x23 + 0x10, 0x21);
  Write(0x63 + 0x10, 0xF0);
  Write(0xA6, 0x40);
  Write(0xB6, 4 << 2);
  Write(0xBD, 0x30);
  Render(100);
  MsxAudioReset(synth);
  // These writes make the chip recompute rates and pitch for the operator that was sounding before
  // the reset, and must not bring the drum back.
  Write(0x83 + 0x10, 0x0F);  // sustain level and release of the bass drum carrier
  Write(0xA6, 0x40);
  Write(0xB6, 4 << 2);
  EXPECT_EQ(Rms(Render(500)), 0.0);
}

// ADPCM unit, through the chip's ports.

TEST_F(MsxAudio, AdpcmPlaysAtTheNibbleRateAndRaisesEndOfSample) {
  std::vector<uint8_t> sample(1024);
  // Runs of 64 bytes alternate between nibble 1, a small step up, and nibble 9, the same step
  // down, so the decoded level swings and the energy check has something to measure.
  for (size_t i = 0; i < sample.size(); i++) sample[i] = (i / 64) % 2 ? 0x99 : 0x11;
  LoadSample(sample);
  const int deltaN = 0x2000;
  Write(0x10, deltaN & 0xFF);
  Write(0x11, deltaN >> 8);
  Write(0x12, 0xFF);
  // The start command comes last because it needs the rate: with a rate of 0 the unit does not
  // start.
  Write(0x07, 0x80);
  EXPECT_EQ(Status() & 0x10, 0);
  AdpcmUnit* u = synth->adpcmUnit;
  int samples = 0;
  double energy = 0;
  while (u->playing && samples < 100000) {
    const int16_t v = MsxAudioRenderSample(synth);
    energy += static_cast<double>(v) * v;
    samples++;
  }
  // 8192 x 49716 / 65536 is about 6214 nibbles a second. The 1024 bytes hold 2048 nibbles, so the
  // sample lasts about 0.33 seconds or 7250 output samples.
  const double nibbleRate = deltaN * (kClock / 72.0) / 65536.0;
  const double want = 2.0 * sample.size() / nibbleRate * kRate;
  EXPECT_NEAR(samples, want, want * 0.005);
  EXPECT_GT(energy / samples, 100.0);
  // 0x90 is end of sample together with the interrupt request.
  EXPECT_EQ(Status() & 0x90, 0x90);
  for (int16_t v : Render(100)) EXPECT_EQ(v, 0);
}

TEST_F(MsxAudio, AdpcmRepeatRestartsAtTheStartAddress) {
  LoadSample(std::vector<uint8_t>(64, 0x17));
  Write(0x10, 0x00);
  Write(0x11, 0x40);
  Write(0x12, 0x80);
  // Start with the repeat bit 0x10. The 128 nibbles at about 12430 a second play some 22 times
  // within the 5000 samples below, so the end is passed often without stopping or raising the
  // flag.
  Write(0x07, 0x90);
  Render(5000);
  EXPECT_EQ(synth->adpcmUnit->playing, 1);
  EXPECT_EQ(synth->adpcmUnit->endOfSample, 0);
  Write(0x07, 0x01);  // reset command stops it
  EXPECT_EQ(synth->adpcmUnit->playing, 0);
  EXPECT_EQ(synth->adpcmUnit->endOfSample, 1);
}

TEST_F(MsxAudio, AdpcmMemoryReadsBackAfterTwoDummyReads) {
  LoadSample({1, 2, 3, 4, 5, 6, 7, 8});
  Write(0x09, 0x00);  // rewinds the read offset
  MsxAudioWritePort(synth, 0, 0x0F);
  std::vector<int> got;
  for (int i = 0; i < 10; i++) got.push_back(MsxAudioReadPort(synth, 1));
  // The first two reads after setting the address return 0, and only then do the bytes follow in
  // order. The eighth byte is at stop address 7, so the next read falls past it.
  EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(MsxAudioReadPort(synth, 1), 0);
  EXPECT_EQ(synth->adpcmUnit->endOfSample, 1) << "reading past the stop address";
}

TEST_F(MsxAudio, AdpcmWritePastStopSetsEndOfSample) {
  Write(0x09, 0x01);
  Write(0x0A, 0x00);
  // Both addresses count in units of four bytes, but start names the first byte of its unit and
  // stop the last: 1 gives 4 and 7.
  Write(0x0B, 0x01);
  Write(0x0C, 0x00);
  AdpcmUnit* u = synth->adpcmUnit;
  EXPECT_EQ(u->startAddress, 4u);
  EXPECT_EQ(u->stopAddress, 7u);
  for (int i = 0; i < 4; i++) Write(0x0F, 0xA0 + i);
  EXPECT_EQ(u->endOfSample, 0);
  EXPECT_EQ(u->memory[7], 0xA3);
  // The four bytes before filled addresses 4 to 7. This one is dropped instead of landing in
  // address 8, and the start address goes back to 0.
  Write(0x0F, 0xEE);
  EXPECT_EQ(u->endOfSample, 1);
  EXPECT_EQ(u->startAddress, 0u);
  EXPECT_EQ(u->memory[8], 0);
}

TEST_F(MsxAudio, AdpcmStartWithoutRateStaysStopped) {
  LoadSample(std::vector<uint8_t>(16, 0x33));
  // The rate registers are still 0 after creation, so the command ends at once and reports the end
  // of the sample.
  Write(0x07, 0x80);
  EXPECT_EQ(synth->adpcmUnit->playing, 0);
  EXPECT_EQ(synth->adpcmUnit->endOfSample, 1);
  EXPECT_EQ(Status() & 0x10, 0x10);
}

TEST_F(MsxAudio, AdpcmLargestStopAddressesTheLastByte) {
  Write(0x0B, 0xFF);
  Write(0x0C, 0xFF);
  // 0xFFFF x 4 + 3 = 0x3FFFF, the last byte of 256 KB.
  EXPECT_EQ(synth->adpcmUnit->stopAddress, 0x3FFFFu);
}

TEST_F(MsxAudio, AdpcmVolumeChangeRescalesTheLevel) {
  LoadSample(std::vector<uint8_t>(256, 0x77));
  Write(0x10, 0x00);
  Write(0x11, 0x10);
  Write(0x12, 0xFF);
  Write(0x07, 0x80);
  Render(300);
  AdpcmUnit* u = synth->adpcmUnit;
  const int32_t level = u->currentLevel;
  ASSERT_NE(level, 0);
  Write(0x12, 0x80);
  EXPECT_EQ(u->volumeValue, 0x80 * 8);
  // The volume register is scaled by 8, so 0xFF is 2040 and 0x80 is 1024. The level already
  // decoded is rescaled by the same ratio, so the new volume is heard without waiting for the next
  // nibble.
  EXPECT_EQ(u->currentLevel, static_cast<int32_t>(level * (1024.0 / 2040.0)));
}

TEST_F(MsxAudio, AdpcmSampleMemoryStartsZeroedAndSurvivesReset) {
  AdpcmUnit* u = synth->adpcmUnit;
  // A stride of 4099 takes 64 probes across the memory, each 3 bytes further into its 4 KB block
  // than the last.
  for (uint32_t a = 0; a < u->memorySize; a += 4099) ASSERT_EQ(u->memory[a], 0);
  LoadSample({9, 9, 9, 9});
  MsxAudioReset(synth);
  EXPECT_EQ(u->memory[0], 9);
}

TEST_F(MsxAudio, AdpcmRateDroppedToZeroBeforeTheFirstSample) {
  LoadSample(std::vector<uint8_t>(64, 0x35));
  Write(0x10, 0xFF);
  Write(0x11, 0xFF);  // more than one nibble per sample
  Write(0x12, 0xFF);
  Write(0x07, 0x90);
  Write(0x10, 0x00);
  Write(0x11, 0x00);
  // The unit is started but its step is now 0. Rendering must neither divide by it nor wait for a
  // nibble that will not come.
  Render(10);
  EXPECT_EQ(synth->adpcmUnit->stepSize, 0u);
}

TEST_F(MsxAudio, AdpcmRateLoweredDuringPlaybackKeepsPlaying) {
  std::vector<uint8_t> sample(4096);
  for (size_t i = 0; i < sample.size(); i++) sample[i] = 0x4A;
  LoadSample(sample);
  Write(0x10, 0xFF);
  Write(0x11, 0xFF);
  Write(0x12, 0xFF);
  Write(0x07, 0x80);
  Render(50);
  Write(0x10, 0x01);
  Write(0x11, 0x00);  // one nibble every 29000 samples
  Render(70000);      // the slope of the fast rate runs for a whole slow nibble
  EXPECT_EQ(synth->adpcmUnit->playing, 1);
  // The step is the rate times 49716 / 22000, or 2.26 for a rate of 1, cut to a whole number.
  EXPECT_EQ(synth->adpcmUnit->stepSize, 2u);
}

// The output moves between decoded values at the rate in force: a rate
// lowered while playing must not carry the old rate's slope into the long
// wait for the next nibble, where it would run far past the sample's range.
TEST_F(MsxAudio, AdpcmRateLoweredDuringPlaybackStaysInRange) {
  std::vector<uint8_t> sample(4096);
  // Two bytes of the largest steps up and then one of the largest steps down drive the decoder
  // hard in both directions, giving steep slopes.
  for (size_t i = 0; i < sample.size(); i++) sample[i] = i % 3 ? 0x77 : 0xFF;
  LoadSample(sample);
  Write(0x12, 0xFF);
  // At full volume the decoded values span 8 x 255 x 32768, which the chip
  // turns into 8160; at this rate, below the output rate, the interpolation
  // overshoots a value by less than a seventh of a step.
  const int fast = 0x4000;
  // The widest step runs from -8160 to 8160. A seventh of that 16320 is 2331, so the output may
  // reach 10491.
  const int limit = 8160 + 2 * 8160 / 7;
  Write(0x10, fast & 0xFF);
  Write(0x11, fast >> 8);
  Write(0x07, 0x80);
  for (int slow : {0x0100, 0x0001, 0x0000}) {
    // Five samples at the fast rate decode two or three nibbles, enough to leave a slope in force
    // when the rate drops.
    for (int i = 0; i < 5; i++) MsxAudioRenderSample(synth);
    Write(0x10, slow & 0xFF);
    Write(0x11, slow >> 8);
    int worst = 0;
    for (int16_t v : Render(30000)) worst = std::max(worst, std::abs(static_cast<int>(v)));
    EXPECT_LE(worst, limit) << "rate " << slow;
    Write(0x10, fast & 0xFF);
    Write(0x11, fast >> 8);
  }
  // The slow stretches use only a few hundred of the 8192 nibbles, so the end of the sample cannot
  // be what stopped it.
  EXPECT_EQ(synth->adpcmUnit->playing, 1);
}

TEST(MsxAudioSmallMemory, AddressesMovedPastTheMemoryStopPlayback) {
  MsxAudioSynth* s = MsxAudioCreate(14, kClock, kRate, 1);
  ASSERT_NE(s, nullptr);
  auto write = [s](uint8_t reg, uint8_t value) {
    MsxAudioWritePort(s, 0, reg);
    MsxAudioWritePort(s, 1, value);
  };
  write(0x0B, 0x0F);
  write(0x0C, 0x00);  // 64 bytes
  write(0x10, 0x00);
  write(0x11, 0x80);
  write(0x12, 0xFF);
  write(0x07, 0x90);  // repeat
  // At about 1.13 nibbles a sample this plays some 113 of the 128 nibbles, so the stop address
  // moves before the first repeat.
  for (int i = 0; i < 100; i++) MsxAudioRenderSample(s);
  ASSERT_EQ(s->adpcmUnit->playing, 1);
  write(0x0B, 0xFF);
  write(0x0C, 0xFF);  // stop far beyond the 1 KB memory
  // Playback now runs on past the 2048 nibbles that 1 KB holds, so the unit has to check the real
  // memory size and not just the stop address.
  for (int i = 0; i < 2000; i++) MsxAudioRenderSample(s);
  write(0x09, 0x00);
  // 0x1000 units of four bytes is address 16384. Repeating cannot restart there, so playback ends
  // even with the repeat bit set.
  write(0x0A, 0x10);  // start beyond the memory
  for (int i = 0; i < 2000; i++) MsxAudioRenderSample(s);
  EXPECT_EQ(s->adpcmUnit->playing, 0);
  EXPECT_EQ(s->adpcmUnit->endOfSample, 1);
  MsxAudioDestroy(s);
}

// The level between two nibbles in the double-precision form it is defined
// by, truncated and held to 32 bits.
int32_t DoubleLevel(int32_t volumeValue, int32_t before, int32_t slope, uint32_t fraction, uint32_t stepSize) {
  const double partial = stepSize ? static_cast<double>(slope) * fraction / stepSize : 0.0;
  // Converting before the multiplication keeps 65536 x 65536 from overflowing an int. The limits
  // are tested before the cast back, because converting a double outside the int range is
  // undefined.
  const double v = static_cast<double>(volumeValue) * before + partial;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

TEST(AdpcmLevel, IsTheDoublePrecisionSumWhereverTheRegistersLead) {
  // Rows with mixed signs catch a version that truncates the two parts separately: 8 - 5/3 is 6.33
  // and gives 6, while 8 minus the truncated 1 would give 7.
  const struct {
    int32_t volume, before, slope;
    uint16_t fraction;
    uint32_t stepSize;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {2040, -32768, 0, 0x8000, 1000},  // no slope: the whole part alone
      {8, 100, -3, 1, 3},               // the quotient exactly -1
      {8, 1, -5, 1, 3},                 // 8 - 5/3: the fraction keeps the sum above zero
      {8, 0, -5, 1, 3},                 // -5/3 alone rounds toward zero
      {8, -1, 5, 1, 3},                 // -8 + 5/3
      {0, 0, 7, 3, 7},                  // 7 x 3 / 7: exactly 3
      {2040, 32767, 300000000, 0xFFFF, 148102},
      {2040, -32768, -300000000, 0xFFFF, 148102},
      {2040, 5, 4600, 0xFFFF, 0},  // no rate: no slope part
      {65536, 65536, 0, 0, 1},     // beyond 32 bits: held
      {65536, -65536, 0, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdpcmInterpolatedLevel(c.volume, c.before, c.slope, c.fraction, c.stepSize),
              DoubleLevel(c.volume, c.before, c.slope, c.fraction, c.stepSize))
        << c.volume << " " << c.before << " " << c.slope << " " << c.fraction << " " << c.stepSize;

  // Volumes, smoothed values and slopes as the unit makes them, at step sizes
  // up to the largest rate register at 8192 Hz.
  std::mt19937 random(26);
  for (int i = 0; i < 200000; ++i) {
    const int32_t volume = static_cast<int32_t>(random() % 256) * 8;
    // At 8192 Hz the largest rate register gives a step of about 65535 x 49716 / 8192 = 397700,
    // just inside this range.
    const uint32_t stepSize = 1 + static_cast<uint32_t>(random() % 400000);
    const int32_t volumeStep = static_cast<int32_t>(static_cast<double>(volume) * stepSize / 65536.0);
    const int32_t before = static_cast<int32_t>(random() % 65536) - 32768;
    // A slope is the volume step times the difference of two 16-bit values, hence -65535 to 65535.
    // The largest product is about 12451 x 65535, or 816 million, which still fits in 32 bits.
    const int32_t slope = volumeStep * (static_cast<int32_t>(random() % 131071) - 65535);
    // The fraction stays below the step and within 16 bits. The step is at least 1, so the modulus
    // is not zero.
    const uint16_t fraction = static_cast<uint16_t>(random() % std::min<uint32_t>(stepSize, 65536));
    ASSERT_EQ(AdpcmInterpolatedLevel(volume, before, slope, fraction, stepSize),
              DoubleLevel(volume, before, slope, fraction, stepSize))
        << volume << " " << before << " " << slope << " " << fraction << " " << stepSize;
  }
}

TEST(MsxAudioWithoutAdpcm, PortsStillAnswer) {
  MsxAudioSynth* s = MsxAudioCreate(0, kClock, kRate, 256);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->adpcmUnit, nullptr);
  // A start command and a memory read sent to the absent unit must be harmless: the read gives 0
  // and no end of sample is reported.
  MsxAudioWritePort(s, 0, 0x07);
  MsxAudioWritePort(s, 1, 0x80);
  MsxAudioWritePort(s, 0, 0x0F);
  EXPECT_EQ(MsxAudioReadPort(s, 1), 0);
  EXPECT_EQ(MsxAudioReadPort(s, 0) & 0x10, 0);
  EXPECT_EQ(MsxAudioRenderSample(s), 0);
  MsxAudioDestroy(s);
}

// Any register value at any output rate renders without leaving the tables
// (run under the address and undefined-behaviour sanitizers), and a reset
// afterwards silences the chip, ADPCM unit included.
TEST(MsxAudioRandomWrites, RenderInsideTheTablesAndResetSilences) {
  for (uint32_t rate : {8192u, 22000u, 44100u, 49716u}) {
    MsxAudioSynth* s = MsxAudioCreate(14, kClock, rate, 256);
    ASSERT_NE(s, nullptr);
    // Seeding with the rate gives each rate its own sequence, the same on each run.
    std::mt19937 random(rate);
    for (int i = 0; i < 20000; i++) {
      MsxAudioWritePort(s, 0, static_cast<uint8_t>(random()));
      MsxAudioWritePort(s, 1, static_cast<uint8_t>(random()));
      // Reads belong in the mix because reading sample memory through port 1 moves the unit's read
      // position.
      if (random() % 4 == 0) MsxAudioReadPort(s, static_cast<int>(random() & 1));
      for (int n = random() % 8; n > 0; n--) MsxAudioRenderSample(s);
    }
    MsxAudioReset(s);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(MsxAudioRenderSample(s), 0) << rate << " Hz, sample " << i;
    MsxAudioDestroy(s);
  }
}

}  // namespace

// A state file's ADPCM playback values are taken only within the ranges the
// chip's registers give them: outside, the decoder's arithmetic would
// overflow or one sample would decode millions of nibbles.
TEST_F(MsxAudio, AdpcmStateValuesOutsideTheChipsRangesAreRefused) {
  std::vector<uint8_t> sample(4096);
  for (size_t i = 0; i < sample.size(); i++) sample[i] = i % 3 ? 0x77 : 0xFF;
  LoadSample(sample);
  Write(0x10, 0xFF);  // the fastest rate, full volume
  Write(0x11, 0xFF);
  Write(0x12, 0xFF);
  Write(0x07, 0xA0);
  // About 2.26 nibbles a sample use some 6800 of the 8192, so the state is saved in the middle of
  // playback.
  Render(3000);
  // Saving and reading work on this global instance, so it has to point at the fixture's chip for
  // the length of the test.
  msxAudioSynth = synth;
  // Saves the chip as it stands and reads the bytes back into it. Success also requires that no
  // bytes are left over, so writer and reader must agree on the layout.
  const auto readBack = [](std::string* reason) {
    std::vector<uint8_t> bytes;
    StateWriter out(bytes);
    SaveMsxAudioState(out);
    StateReader in(bytes.data(), bytes.size());
    ReadMsxAudioState(in);
    *reason = in.Ok() ? "" : in.Reason();
    return in.Ok() && in.Left() == 0;
  };
  std::string reason;
  // The undamaged state has to pass first; only then do the refusals below come from the damaged
  // value.
  EXPECT_TRUE(readBack(&reason)) << reason;

  AdpcmUnit& u = *synth->adpcmUnit;
  const AdpcmUnit playing = u;
  const struct {
    void (*damage)(AdpcmSaved& u);
    const char* reason;
  } cases[] = {
      {[](AdpcmSaved& u) { u.stepScale = 1 << 30; }, "ADPCM step scale out of range"},
      {[](AdpcmSaved& u) { u.stepScale = 0; }, "ADPCM step scale out of range"},
      {[](AdpcmSaved& u) { u.predictor = INT32_MAX; }, "ADPCM predictor out of range"},
      {[](AdpcmSaved& u) { u.smoothed = INT32_MIN; }, "ADPCM level out of range"},
      {[](AdpcmSaved& u) { u.volumeValue = 1 << 20; }, "ADPCM volume out of range"},
      {[](AdpcmSaved& u) { u.volumeStep = 1 << 28; }, "ADPCM volume step out of range"},
      {[](AdpcmSaved& u) { u.deltaN = -1; }, "ADPCM delta-N out of range"},
      {[](AdpcmSaved& u) { u.outputRange = 1; }, "ADPCM output range out of range"},
      {[](AdpcmSaved& u) { u.stepSize = 0xFFFFFFFF; }, "ADPCM step size out of range"},
      {[](AdpcmSaved& u) { u.stepFraction = 0x7FFFFFFF; }, "ADPCM step fraction out of range"},
  };
  for (const auto& c : cases) {
    // Restores the good values, so each case has one wrong field and the reason must name that
    // field.
    u = playing;
    c.damage(u);
    EXPECT_FALSE(readBack(&reason)) << c.reason;
    EXPECT_EQ(reason, c.reason);
  }
  u = playing;
  // TearDown destroys the chip, so the global must not go on pointing at it.
  msxAudioSynth = nullptr;
}
