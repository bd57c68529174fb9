// MSX-AUDIO instance: tables, ports, status flags and the FM register map.
#include "sound/msx_audio.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "sound/adpcm.h"
#include "sound/msx_audio_internal.h"

MsxAudioTableSet msxAudioTables;
const int32_t msxAudioZeroRateRow[16] = {};

namespace {

constexpr double kTwoPi = 6.28318530717958;

int liveInstances = 0;
bool sharedTablesBuilt = false;

constexpr int kNone = -1;
// Operator number (channel x 2 + 0/1) for the low 5 bits of an operator register.
const int kOperatorMap[32] = {0,     2,     4,     1,     3,     5,     kNone, kNone, 6,     8,    10,
                              7,     9,     11,    kNone, kNone, 12,    14,    16,    13,    15,   17,
                              kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
const uint32_t kMultiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
const int32_t kKeyScaleBase[16] = {0,    768,  1024, 1184, 1280, 1376, 1440, 1504,
                                   1536, 1600, 1632, 1664, 1696, 1728, 1760, 1792};
const int32_t* const kZeroRateRow = msxAudioZeroRateRow;
// Envelope counter of silence; also the end of a held sustain.
constexpr uint32_t kEnvelopeOff = 0x20000000;

uint32_t sustainLevelTable[16];
int32_t keyScaleTable[8 * 16];

// The whole part of estimate, known to lie within `error` of the value the
// formula gives; where that is too close to a whole number to tell, the
// formula decides. Without an FPU a pow() costs thousands of instructions;
// the estimates need a few double operations.
template <typename Formula>
int32_t WholePart(double estimate, double error, Formula formula) {
  const int32_t whole = static_cast<int32_t>(estimate);
  const double fraction = estimate - whole;
  if (fraction < error || fraction > 1.0 - error) return formula();
  return whole;
}

void BuildSharedTables() {
  MsxAudioTableSet& t = msxAudioTables;
  for (int i = 0; i < 16384; i++) t.levelTable[i] = 0;
  // Powers of 10^(0.0234375 / 20) as a running product: after 4095 steps
  // its relative error stays below 1e-12, some 1e-4 on these values.
  const double levelStep = std::pow(10.0, 0.0234375 / 20.0);
  double power = 1.0;
  for (int i = 0; i < 4095; i++, power *= levelStep) {
    t.levelTable[i] = WholePart(67108863.0 / power, 1e-3, [i] {
      return static_cast<int32_t>(67108863.0 / std::pow(10.0, i * 0.0234375 / 20.0));
    });
    t.levelTable[8192 + i] = -t.levelTable[i];
  }
  t.sineTable[0] = t.sineTable[1024] = 4095;
  for (int s = 1; s <= 512; s++) {
    const int32_t j = static_cast<int32_t>(20.0 * std::log10(1.0 / std::sin(kTwoPi * s / 2048)) / 0.0234375);
    t.sineTable[s] = t.sineTable[1024 - s] = j;
    t.sineTable[1024 + s] = t.sineTable[2048 - s] = 8192 + j;
  }
  for (int i = 0; i < 4096; i++) {
    // x^4 of a 12-bit fraction is exact in a double, so x^8 has one rounding.
    const double x = (4095.0 - i) / 4096.0, x2 = x * x, x4 = x2 * x2;
    t.envelopeCurve[i] = WholePart(x4 * x4 * 4096.0, 1e-9,
                                   [i] { return static_cast<int32_t>(std::pow((4095.0 - i) / 4096.0, 8) * 4096.0); });
    t.envelopeCurve[4096 + i] = i;
  }
  t.envelopeCurve[8192] = 4095;
  for (int i = 0; i < 512; i++) {
    const double s = std::sin(kTwoPi * i / 512);
    const double q = (s + 1.0) / 2.0;
    t.tremoloShallow[i] = static_cast<int32_t>(q * 42.666666666666664);
    t.tremoloDeep[i] = static_cast<int32_t>(q * 204.79999999999998);
    const double v = s * 15.36;
    t.vibratoShallow[i] = static_cast<int32_t>(v * 0.07 + 256);
    t.vibratoDeep[i] = static_cast<int32_t>(v * 0.14 + 256);
  }
  for (int n = 0; n < 15; n++) sustainLevelTable[n] = 0x10000000u + static_cast<uint32_t>(n) * 0x800000u;
  sustainLevelTable[15] = 0x1F800000u;
  for (int b = 0; b < 8; b++)
    for (int f = 0; f < 16; f++) {
      const int32_t v = kKeyScaleBase[f] - 256 * (7 - b);
      keyScaleTable[b * 16 + f] = v > 0 ? v : 0;
    }
  sharedTablesBuilt = true;
}

void BuildInstanceTables(MsxAudioSynth* s, uint32_t clock, uint32_t rate) {
  const double b = s->freqBase;
  for (int i = 0; i < 4; i++) s->attackSpeedTable[i] = s->decaySpeedTable[i] = 0;
  for (int i = 4; i <= 60; i++) {
    double r = i < 60 ? b * (1.0 + (i & 3) * 0.25) : b;
    r = r * std::pow(2.0, (i / 4) - 1) * 268435456.0;
    s->attackSpeedTable[i] = static_cast<int32_t>(r / 141280.0);
    s->decaySpeedTable[i] = static_cast<int32_t>(r / 1956000.0);
  }
  for (int i = 60; i < 76; i++) {
    s->attackSpeedTable[i] = 0x0FFFFFFF;
    s->decaySpeedTable[i] = s->decaySpeedTable[60];
  }
  for (int i = 0; i < 1024; i++) s->fnumStepTable[i] = static_cast<uint32_t>(b * i * 16 * 128 * 0.5);
  if (rate == 0) {
    s->amStep = s->vibStep = 0;
  } else {
    const double perSample = 4294967296.0 / rate;
    s->amStep = static_cast<uint32_t>(perSample * 3.7 * (clock / 3600000.0));
    s->vibStep = static_cast<uint32_t>(perSample * 6.4 * (clock / 3600000.0));
  }
}

// Status flags 0x78 (timer 1, timer 2, end of sample, buffer ready) rise only
// through their own causes and where the flag control lets them; bit 7, the
// interrupt request, is up while any of them is.
void UpdateInterruptRequest(MsxAudioSynth* s) {
  if (s->statusByte & 0x78)
    s->statusByte |= 0x80;
  else
    s->statusByte &= 0x7F;
}

void ClearStatusFlags(MsxAudioSynth* s, uint8_t flags) {
  s->statusByte &= static_cast<uint8_t>(~flags);
  UpdateInterruptRequest(s);
}

// Register 0x04 without bit 7: a masked flag drops and no longer rises.
void WriteFlagControl(MsxAudioSynth* s, uint8_t v) {
  ClearStatusFlags(s, v & 0x78);
  s->statusMask = static_cast<uint8_t>((v & 0x78) ^ 0x78);
  UpdateInterruptRequest(s);
  MsxAudioWriteTimerRegister(&s->timers, 0x04, v);
}

constexpr uint8_t kBufferReady = 0x08;
constexpr uint8_t kEndOfSample = 0x10;

void KeyOn(AudioSlot* op) {
  op->envCounter = 0;
  op->envEnd = 0x10000000;
  op->envMode = kAudioAttack;
  op->envSpeed = op->attackSpeed;
  op->phaseCounter = 0;
}

void KeyOff(AudioSlot* op) {
  if (op->envMode == kAudioRelease) return;
  op->envMode = kAudioRelease;
  if (op->envCounter < 0x10000000) op->envCounter = 0x10000000;
  op->envEnd = 0x20000000;
  op->envSpeed = op->releaseSpeed;
}

void UpdateOperatorFrequency(AudioChannel* ch, AudioSlot* op) {
  op->counterStep = ch->baseStep * op->freqMultiplier;
  const int32_t k = ch->keyCode >> op->ksrShift;
  if (k != op->rateKeyIndex) {
    op->rateKeyIndex = k;
    op->attackSpeed = static_cast<uint32_t>(op->attackRow[k]);
    op->decaySpeed = static_cast<uint32_t>(op->decayRow[k]);
    op->releaseSpeed = static_cast<uint32_t>(op->releaseRow[k]);
  }
  op->totalAttenuation = op->baseAttenuation + (ch->keyScaleBase >> op->kslShift);
}

void ChangeFrequency(MsxAudioSynth* s, AudioChannel* ch, uint32_t newBlockFnum) {
  if (newBlockFnum == ch->blockFnum) return;
  ch->blockFnum = newBlockFnum;
  const int block = static_cast<int>(newBlockFnum >> 10) & 7;
  ch->keyScaleBase = keyScaleTable[(newBlockFnum >> 6) & 0x7F];
  ch->baseStep = s->fnumStepTable[newBlockFnum & 0x3FF] >> (7 - block);
  int32_t keyCode = static_cast<int32_t>(newBlockFnum >> 9) & 0x0F;
  if (s->modeByte & 0x40) keyCode = (keyCode & 0x0E) | static_cast<int32_t>((newBlockFnum >> 8) & 1);
  ch->keyCode = keyCode;
  UpdateOperatorFrequency(ch, &ch->modulator);
  UpdateOperatorFrequency(ch, &ch->carrier);
}

void WriteOperator(MsxAudioSynth* s, int reg, uint8_t v) {
  const int number = kOperatorMap[reg & 0x1F];
  if (number == kNone) return;
  AudioChannel* ch = &s->channels[number / 2];
  AudioSlot* op = (number & 1) ? &ch->carrier : &ch->modulator;
  switch (reg & 0xE0) {
    case 0x20:
      op->amOn = v >> 7;
      op->vibOn = (v >> 6) & 1;
      op->holdSustain = (v >> 5) & 1;
      op->ksrShift = (v & 0x10) ? 0 : 2;
      op->freqMultiplier = kMultiplier[v & 0x0F];
      UpdateOperatorFrequency(ch, op);
      break;
    case 0x40:
      op->kslShift = (v >> 6) ? 3 - (v >> 6) : 31;
      op->baseAttenuation = (v & 0x3F) * 32;
      if (!(s->modeByte & 0x80)) op->totalAttenuation = op->baseAttenuation + (ch->keyScaleBase >> op->kslShift);
      break;
    case 0x60: {
      const int attackRate = v >> 4;
      const int decayRate = v & 0x0F;
      op->attackRow = attackRate ? &s->attackSpeedTable[attackRate * 4] : kZeroRateRow;
      op->attackSpeed = static_cast<uint32_t>(op->attackRow[op->rateKeyIndex]);
      if (op->envMode == kAudioAttack) op->envSpeed = op->attackSpeed;
      op->decayRow = decayRate ? &s->decaySpeedTable[decayRate * 4] : kZeroRateRow;
      op->decaySpeed = static_cast<uint32_t>(op->decayRow[op->rateKeyIndex]);
      // Only while the decay runs: a held sustain (its end at the off
      // level) stays held rather than fading out and jumping back, as it
      // does for a sustain-level write below.
      if (op->envMode == kAudioDecay && op->envEnd != kEnvelopeOff) op->envSpeed = op->decaySpeed;
      break;
    }
    case 0x80: {
      op->sustainTarget = sustainLevelTable[v >> 4];
      if (op->envMode == kAudioDecay && op->envEnd != kEnvelopeOff) op->envEnd = op->sustainTarget;
      // Release rate 0 never releases, whatever the key scale rate adds.
      const int releaseRate = v & 0x0F;
      op->releaseRow = releaseRate ? &s->decaySpeedTable[releaseRate * 4] : kZeroRateRow;
      op->releaseSpeed = static_cast<uint32_t>(op->releaseRow[op->rateKeyIndex]);
      if (op->envMode == kAudioRelease) op->envSpeed = op->releaseSpeed;
      break;
    }
  }
}

void WriteRhythmControl(MsxAudioSynth* s, uint8_t v) {
  const MsxAudioTableSet& t = msxAudioTables;
  s->amDepthTable = (v & 0x80) ? t.tremoloDeep : t.tremoloShallow;
  s->vibDepthTable = (v & 0x40) ? t.vibratoDeep : t.vibratoShallow;
  const uint8_t previous = s->rhythmBits;
  s->rhythmBits = v & 0x3F;
  if (!(v & 0x20)) return;
  const uint8_t changed = previous ^ s->rhythmBits;
  auto key = [](AudioSlot* op, bool on) { on ? KeyOn(op) : KeyOff(op); };
  if (changed & 0x10) {
    AudioChannel* bd = &s->channels[6];
    const bool on = v & 0x10;
    if (on) bd->modHistory[0] = bd->modHistory[1] = 0;
    key(&bd->modulator, on);
    key(&bd->carrier, on);
  }
  if (changed & 0x08) key(&s->channels[7].carrier, v & 0x08);
  if (changed & 0x04) key(&s->channels[8].modulator, v & 0x04);
  if (changed & 0x02) key(&s->channels[8].carrier, v & 0x02);
  if (changed & 0x01) key(&s->channels[7].modulator, v & 0x01);
}

void WriteRegister(MsxAudioSynth* s, uint8_t reg, uint8_t v) {
  if (reg == 0x02 || reg == 0x03) {
    MsxAudioWriteTimerRegister(&s->timers, reg, v);
  } else if (reg == 0x04) {
    if (v & 0x80)
      ClearStatusFlags(s, 0x7F);
    else
      WriteFlagControl(s, v);
  } else if (reg == 0x07 || (reg >= 0x09 && reg <= 0x12)) {
    if (!s->adpcmUnit) return;
    AdpcmWriteRegister(s->adpcmUnit, reg - 7, v);
    // Memory access by the processor (memory bit without start), and every
    // byte it hands over, leave the buffer ready for the next byte.
    if ((reg == 0x07 && (v & 0xA0) == 0x20) || reg == 0x0F) MsxAudioSetStatusFlags(s, kBufferReady);
  } else if (reg == 0x08) {
    s->modeByte = v;
    if (s->adpcmUnit) AdpcmWriteRegister(s->adpcmUnit, 1, v & 0x1F);
  } else if (reg >= 0x20 && reg < 0xA0) {
    WriteOperator(s, reg, v);
  } else if (reg >= 0xA0 && reg <= 0xA8) {
    AudioChannel* ch = &s->channels[reg - 0xA0];
    ChangeFrequency(s, ch, (ch->blockFnum & 0x1F00) | v);
  } else if (reg >= 0xB0 && reg <= 0xB8) {
    AudioChannel* ch = &s->channels[reg - 0xB0];
    const int32_t on = (v >> 5) & 1;
    if (on != ch->keyIsOn) {
      ch->keyIsOn = on;
      if (on) {
        ch->modHistory[0] = ch->modHistory[1] = 0;
        KeyOn(&ch->modulator);
        KeyOn(&ch->carrier);
      } else {
        KeyOff(&ch->modulator);
        KeyOff(&ch->carrier);
      }
    }
    ChangeFrequency(s, ch, (static_cast<uint32_t>(v & 0x1F) << 8) | (ch->blockFnum & 0xFF));
  } else if (reg == 0xBD) {
    WriteRhythmControl(s, v);
  } else if ((reg >= 0xC0 && reg <= 0xC8) || (reg >= 0xD0 && reg <= 0xD8)) {
    AudioChannel* ch = &s->channels[reg & 0x0F];
    ch->additive = v & 1;
    const int fb = (v >> 1) & 7;
    ch->feedbackShift = fb ? 9 - fb : 0;
    ch->modTarget = ch->additive ? kToOutput : kToCarrier;
  }
}

}  // namespace

void MsxAudioSetStatusFlags(MsxAudioSynth* s, uint8_t flags) {
  s->statusByte |= flags & s->statusMask & 0x78;
  UpdateInterruptRequest(s);
}

MsxAudioSynth* MsxAudioCreate(int type, uint32_t clock, uint32_t rate, uint32_t memoryKb) {
  if (liveInstances == 0 && !sharedTablesBuilt) BuildSharedTables();
  MsxAudioSynth* s = new (std::nothrow) MsxAudioSynth{};
  if (!s) return nullptr;
  s->chipType = type;
  s->freqBase = rate ? (static_cast<double>(clock) / rate) / 72.0 : 0.0;
  if (type & 2) {
    s->adpcmUnit = new (std::nothrow) AdpcmUnit{};
    if (!s->adpcmUnit) {
      delete s;
      return nullptr;
    }
    if (memoryKb) {
      s->adpcmUnit->memory = static_cast<uint8_t*>(std::calloc(memoryKb, 1024));
      if (!s->adpcmUnit->memory) {
        delete s->adpcmUnit;
        delete s;
        return nullptr;
      }
      s->adpcmUnit->memorySize = memoryKb * 1024;
    }
  }
  BuildInstanceTables(s, clock, rate);
  s->amDepthTable = msxAudioTables.tremoloShallow;
  s->vibDepthTable = msxAudioTables.vibratoShallow;
  for (AudioChannel& ch : s->channels)
    for (AudioSlot* op : {&ch.modulator, &ch.carrier}) op->attackRow = op->decayRow = op->releaseRow = kZeroRateRow;
  liveInstances++;
  MsxAudioReset(s);
  return s;
}

void MsxAudioReset(MsxAudioSynth* s) {
  s->modeByte = 0;
  ClearStatusFlags(s, 0x7F);
  for (int r = 0x01; r <= 0x04; r++) WriteRegister(s, static_cast<uint8_t>(r), 0);
  for (int r = 0xFF; r >= 0x20; r--) WriteRegister(s, static_cast<uint8_t>(r), 0);
  for (AudioChannel& ch : s->channels)
    for (AudioSlot* op : {&ch.modulator, &ch.carrier}) {
      // Off, and in release mode so that no later register write can
      // bring back a drum that was sounding before the reset.
      op->envMode = kAudioRelease;
      op->envCounter = 0x20000000;
      op->envEnd = 0x20000001;
      op->envSpeed = 0;
    }
  s->noiseSeed = 0x1F2E3D4Cu;
  if (s->adpcmUnit) AdpcmReset(s->adpcmUnit, s->freqBase);
  s->endOfSampleSeen = 0;
  s->registerWrites++;
}

void MsxAudioWritePort(MsxAudioSynth* s, int port, uint8_t value) {
  if (!(port & 1))
    s->addressLatch = value;
  else
    WriteRegister(s, s->addressLatch, value);
  s->registerWrites++;
}

uint8_t MsxAudioReadPort(MsxAudioSynth* s, int port) {
  if (port & 1) {
    if (s->addressLatch != 0x0F || !s->adpcmUnit) return 0;
    const uint8_t value = AdpcmReadMemory(s->adpcmUnit);
    MsxAudioSetStatusFlags(s, kBufferReady);
    return value;
  }
  // The end of a sample raises its flag once; the ADPCM unit (played on the
  // audio thread) only keeps a level, so its rise is taken here.
  const uint8_t ended = s->adpcmUnit ? s->adpcmUnit->endOfSample : 0;
  if (ended && !s->endOfSampleSeen) MsxAudioSetStatusFlags(s, kEndOfSample);
  s->endOfSampleSeen = ended;
  return s->statusByte;
}

void MsxAudioDestroy(MsxAudioSynth* s) {
  if (!s) return;
  if (s->adpcmUnit) {
    std::free(s->adpcmUnit->memory);
    delete s->adpcmUnit;
  }
  delete s;
  liveInstances--;
}

MsxAudioTables MsxAudioGetTables() {
  const MsxAudioTableSet& t = msxAudioTables;
  return {t.levelTable, t.sineTable, t.envelopeCurve, t.tremoloShallow, t.tremoloDeep, t.vibratoShallow, t.vibratoDeep};
}
