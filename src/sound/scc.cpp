#include "sound/scc.h"

#include <cstdlib>
#include <cstring>

uint32_t sccPhaseBase;

namespace {

void RecomputeStep(SccSynth* scc, int c) {
  if (scc->resetPhaseOnFreq) scc->phase[c] = 0;
  uint32_t n = scc->period[c];
  if (scc->freqLow8Only) n &= 0xFF;
  if (scc->freqHigh4Only) n >>= 8;
  scc->phaseStep[c] = n <= 8 ? 0 : sccPhaseBase / (n + 1);
}

void WriteWaveform(SccSynth* scc, int c, int sample, uint8_t value) {
  if (scc->rotateMask[c]) return;
  scc->waveform[c][sample] = static_cast<int8_t>(value);
  if (c == 3) scc->waveform[4][sample] = static_cast<int8_t>(value);
}

void WritePeriod(SccSynth* scc, uint16_t address, uint8_t value) {
  const int c = (address & 15) / 2;
  if (address & 1)
    scc->period[c] = (scc->period[c] & 0xFF) | ((value & 15u) << 8);
  else
    scc->period[c] = (scc->period[c] & 0xF00) | value;
  RecomputeStep(scc, c);
}

void WriteDeformation(SccSynth* scc, uint8_t value) {
  scc->freqHigh4Only = value & 1;
  scc->freqLow8Only = (value >> 1) & 1;
  scc->resetPhaseOnFreq = (value >> 5) & 1;
  scc->deformation = value;
  for (uint32_t& mask : scc->rotateMask) mask = (value & 0x40) ? 31 : 0;
  if (value & 0x80) scc->rotateMask[3] = scc->rotateMask[4] = 31;
}

}  // namespace

void SccSetClock(uint32_t clock, int32_t rate) {
  sccPhaseBase = static_cast<uint32_t>(static_cast<double>(clock) * 4194304.0 / static_cast<double>(rate));
}

SccSynth* SccCreate() { return static_cast<SccSynth*>(std::calloc(1, sizeof(SccSynth))); }

void SccReset(SccSynth* scc) {
  scc->deformation = 0;
  std::memset(scc->waveform, 0, sizeof scc->waveform);
  for (int c = 0; c < 5; ++c) {
    scc->phase[c] = 0;
    scc->period[c] = 0;
    scc->volume[c] = 0;
    scc->waveOffset[c] = 0;
    scc->rotateMask[c] = 0;
  }
  scc->channelEnable = 0xFF;
  scc->freqLow8Only = 0;
  scc->freqHigh4Only = 0;
  scc->resetPhaseOnFreq = 0;
  SccRefreshLiveChannels(scc);
}

void SccRefreshLiveChannels(SccSynth* scc) {
  uint32_t live = 0;
  for (int k = 0; k < 5; ++k)
    if (((scc->channelEnable >> k) & 1) && (scc->phaseStep[k] || scc->volume[k])) live |= 1u << k;
  scc->liveChannels = live;
}

void SccWrite(SccSynth* scc, uint16_t address, uint8_t value) {
  if ((address & 0xFF00) == 0x9800) {
    const unsigned low = address & 0xFF;
    if (low < 0x80)
      WriteWaveform(scc, (address >> 5) & 7, address & 31, value);
    else if (low < 0x8A)
      WritePeriod(scc, address, value);
    else if (low < 0x8F)
      scc->volume[(address & 15) - 10] = value & 15;
    else if (low == 0x8F)
      scc->channelEnable = value & 31;
    else if (low >= 0xC0 && low <= 0xFE)
      WriteDeformation(scc, value);
  } else if ((address & 0xFF00) == 0xB800) {
    const unsigned low = address & 0xFF;
    if (low < 0xA0)
      WriteWaveform(scc, (address >> 5) & 7, address & 31, value);
    else if (low < 0xAA)
      WritePeriod(scc, address, value);
    else if (low < 0xAF)
      scc->volume[(address & 15) - 10] = value & 15;
    else if (low == 0xAF)
      scc->channelEnable = value & 31;
    else if (low >= 0xC0 && low <= 0xDE)
      WriteDeformation(scc, value);
  }
  SccRefreshLiveChannels(scc);
}

uint8_t SccRead(const SccSynth* scc, uint8_t offset, bool sccIMode) {
  if (sccIMode) return offset < 0xA0 ? static_cast<uint8_t>(scc->waveform[offset >> 5][offset & 31]) : 0xFF;
  if (offset < 0x80) return static_cast<uint8_t>(scc->waveform[offset >> 5][offset & 31]);
  if (offset >= 0xA0 && offset < 0xC0) return static_cast<uint8_t>(scc->waveform[4][offset & 31]);
  return 0xFF;
}

namespace {

inline int16_t RenderLive(SccSynth* scc, uint32_t live) {
  int32_t sum = 0;
  for (int k = 0; live; ++k, live >>= 1) {
    if (!(live & 1)) continue;
    uint32_t p = scc->phase[k] + scc->phaseStep[k];
    if (p & 0x8000000) {
      scc->waveOffset[k] = (scc->waveOffset[k] + 31) & scc->rotateMask[k];
      p &= 0x7FFFFFF;
    }
    scc->phase[k] = p;
    const uint32_t i = (scc->waveOffset[k] + (p >> 22)) & 31;
    sum += (static_cast<int32_t>(scc->volume[k]) * scc->waveform[k][i]) >> 4;
  }
  int32_t value = sum & 0xFFF;
  if (value & 0x800) value -= 0x1000;
  return static_cast<int16_t>(value * 16);
}

}  // namespace

int16_t SccRenderSample(SccSynth* scc) {
  // A disabled channel, or one halted and silent, keeps its phase and adds 0.
  const uint32_t live = scc->liveChannels;
  return live ? RenderLive(scc, live) : 0;
}

bool SccRenderBlock(SccSynth* scc, int16_t* out, int count) {
  const uint32_t live = scc->liveChannels;
  if (!live) return false;
  for (int i = 0; i < count; ++i) out[i] = RenderLive(scc, live);
  return true;
}

// Moves the live channels on by `count` samples as rendering them would.
// While the phase and its step stay below the wrap bit, each sample adds the
// step and at most one wrap: count steps at once give the end phase and the
// number of wraps, and each wrap turns a rotating waveform back by one (a
// still one's offset stays 0). Anything else (only a loaded state holds it)
// is stepped sample by sample.
void SccAdvance(SccSynth* scc, int count) {
  constexpr uint32_t Wrap = 0x8000000;
  for (uint32_t live = scc->liveChannels, k = 0; live; ++k, live >>= 1) {
    if (!(live & 1)) continue;
    const uint32_t step = scc->phaseStep[k];
    const uint32_t mask = scc->rotateMask[k];
    if (step < Wrap && scc->phase[k] < Wrap && (mask == 0 || mask == 31)) {
      const uint64_t total = scc->phase[k] + uint64_t{step} * static_cast<uint32_t>(count);
      const uint32_t wraps = static_cast<uint32_t>(total >> 27);
      scc->phase[k] = static_cast<uint32_t>(total) & (Wrap - 1);
      if (wraps) scc->waveOffset[k] = (scc->waveOffset[k] + 31u * wraps) & mask;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      uint32_t p = scc->phase[k] + step;
      if (p & Wrap) {
        scc->waveOffset[k] = (scc->waveOffset[k] + 31) & mask;
        p &= Wrap - 1;
      }
      scc->phase[k] = p;
    }
  }
}

void SccDestroy(SccSynth* scc) { std::free(scc); }
