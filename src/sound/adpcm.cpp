// MSX-AUDIO ADPCM unit: sample memory access and 4-bit ADPCM playback.
#include "sound/adpcm.h"

#include <cstdint>

namespace {

const int32_t kStepFactor[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
const int32_t kScaleFactor[16] = {57, 57, 57, 57, 77, 102, 128, 153, 57, 57, 57, 57, 77, 102, 128, 153};

void UpdateVolumeStep(AdpcmUnit* u) {
  u->volumeStep =
      static_cast<int32_t>(static_cast<double>(u->volumeValue) * static_cast<double>(u->stepSize) / 65536.0);
}

void Stop(AdpcmUnit* u) {
  u->endOfSample = 1;
  u->playing = 0;
}

void Start(AdpcmUnit* u, uint8_t value) {
  u->playControl = value & 0x90;
  UpdateVolumeStep(u);
  u->stepFraction = 0x10000 - u->stepSize;
  u->nibbleAddress = u->startAddress * 2;
  u->playing = 1;
  u->endOfSample = 0;
  if (u->stepSize == 0) {
    u->playing = 0;
    u->endOfSample = 1;
    u->playControl = 0;
  }
  u->stepScale = 127;
  u->predictor = u->currentLevel = u->smoothed = 0;
  if (u->memorySize) {
    if (u->stopAddress >= u->memorySize) u->stopAddress = u->memorySize - 1;
    if (u->startAddress < u->memorySize) return;
    u->playControl = 0;
  }
  Stop(u);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Truncates toward zero, held to the 32-bit range.
int32_t TruncToInt32(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void AdpcmWriteRegister(AdpcmUnit* u, int reg, uint8_t value) {
  reg &= 15;
  u->adpcmRegs[reg] = value;
  u->dummyReads = 0;
  const uint8_t* r = u->adpcmRegs;
  switch (reg) {
    case 0:
      if (value & 0x80)
        Start(u, value);
      else if (value & 0x01) {
        u->playControl = 0;
        Stop(u);
      }
      break;
    case 2:
    case 3:
      u->startAddress = static_cast<uint32_t>(r[2] + 256 * r[3]) << u->addressShift;
      u->readOffset = u->writeOffset = 0;
      break;
    case 4:
    case 5: u->stopAddress = (static_cast<uint32_t>(r[4] + 256 * r[5] + 1) << u->addressShift) - 1; break;
    case 8: {
      const uint32_t a = u->startAddress + static_cast<uint32_t>(u->writeOffset);
      if (a < u->memorySize && a <= u->stopAddress) {
        u->memory[a] = value;
        u->endOfSample = 0;
        u->writeOffset++;
      } else {
        u->endOfSample = 1;
        u->startAddress = 0;
        u->writeOffset = 0;
      }
      break;
    }
    case 9:
    case 10: {
      const uint32_t previous = u->stepSize;
      u->deltaN = r[9] + 256 * r[10];
      u->stepSize = static_cast<uint32_t>(u->deltaN * u->freqBase);
      // The slope is a per-sample share of the way to the next value: a new
      // rate changes the share, so the level still arrives, not overshoots.
      if (previous != 0) u->slope = TruncToInt32(static_cast<double>(u->slope) * u->stepSize / previous);
      UpdateVolumeStep(u);
      break;
    }
    case 11: {
      const int32_t previous = u->volumeValue;
      u->volumeValue = value * (u->outputRange / 256) / 32768;
      if (previous != 0) {
        const double ratio = static_cast<double>(u->volumeValue) / previous;
        u->currentLevel = TruncToInt32(u->currentLevel * ratio);
        u->slope = TruncToInt32(u->slope * ratio);
      }
      UpdateVolumeStep(u);
      break;
    }
    default: break;
  }
}

uint8_t AdpcmReadMemory(AdpcmUnit* u) {
  if (u->dummyReads < 2) {
    u->dummyReads++;
    u->endOfSample = 0;
    return 0;
  }
  const uint32_t a = u->startAddress + static_cast<uint32_t>(u->readOffset);
  if (a < u->memorySize && a <= u->stopAddress) {
    u->endOfSample = 0;
    u->readOffset++;
    return u->memory[a];
  }
  u->endOfSample = 1;
  u->readOffset = 0;
  u->startAddress = 0;
  return 0;
}

void AdpcmReset(AdpcmUnit* u, double freqBase) {
  u->freqBase = freqBase;
  u->outputRange = AdpcmOutputRange;
  u->addressShift = 2;
  u->dummyReads = 0;
  u->stepScale = 127;
  u->nibbleAddress = u->stepFraction = u->stepSize = 0;
  u->startAddress = u->stopAddress = 0;
  u->endOfSample = 0;
  u->volumeValue = 0;
  u->playing = 0;
  u->predictor = u->currentLevel = u->volumeStep = u->smoothed = 0;
  u->playControl = 0;
}

// Exact: the whole part plus the truncated quotient, one less or more where
// the quotient's fraction carries the sum to the other side of zero. Every
// step fits in 64 bits for any inputs (the numerator is below 2^47). The
// double-precision sum it stands for gives the same value wherever the
// chip's own registers lead (volume at most 2040, a smoothed value in 16
// bits, a step size below 2^19): there its rounding errors are too small to
// cross a whole number.
int32_t AdpcmInterpolatedLevel(int32_t volumeValue, int32_t before, int32_t slope, uint16_t fraction,
                               uint32_t stepSize) {
  int64_t level = int64_t{volumeValue} * before;
  if (stepSize != 0) {
    const int64_t numerator = int64_t{slope} * fraction;
    const int64_t divisor = stepSize;
    const int64_t remainder = numerator % divisor;
    level += numerator / divisor;
    if (remainder < 0 && level > 0) --level;
    if (remainder > 0 && level < 0) ++level;
  }
  return level > INT32_MAX ? INT32_MAX : level < INT32_MIN ? INT32_MIN : static_cast<int32_t>(level);
}

int32_t AdpcmRenderSample(AdpcmUnit* u) {
  if (!u->playing) return 0;
  u->stepFraction += u->stepSize;
  if (u->stepFraction >= 0x10000) {
    uint32_t k = u->stepFraction >> 16;
    u->stepFraction &= 0xFFFF;
    int32_t before = u->smoothed;
    while (k--) {
      // Past the stop address, or past the memory should the addresses
      // have been moved during playback.
      if (u->nibbleAddress > u->stopAddress * 2 || u->nibbleAddress / 2 >= u->memorySize) {
        if (!(u->playControl & 0x10) || u->startAddress >= u->memorySize) {
          u->currentLevel = 0;
          Stop(u);
          return 0;
        }
        u->nibbleAddress = u->startAddress * 2;
        u->stepScale = 127;
        u->endOfSample = 0;
        u->predictor = 0;
        u->smoothed = 0;
        u->playing = 1;
      }
      uint32_t nibble;
      if (!(u->nibbleAddress & 1)) {
        u->lastByte = u->memory[u->nibbleAddress / 2];
        nibble = u->lastByte >> 4;
      } else {
        nibble = u->lastByte & 0x0F;
      }
      const int32_t p = u->predictor;
      u->predictor = Clamp(p + (u->stepScale * kStepFactor[nibble]) / 8, -32768, 32767);
      u->nibbleAddress++;
      u->stepScale = Clamp((kScaleFactor[nibble] * u->stepScale) / 64, 127, 24576);
      before = u->smoothed;
      u->smoothed = p + (u->predictor - p) / 2;
    }
    u->slope = u->volumeStep * (u->smoothed - before);
    u->currentLevel =
        AdpcmInterpolatedLevel(u->volumeValue, before, u->slope, static_cast<uint16_t>(u->stepFraction), u->stepSize);
  }
  // A slope left over from a faster rate may run long: wrap, never overflow.
  u->currentLevel = static_cast<int32_t>(static_cast<uint32_t>(u->currentLevel) + static_cast<uint32_t>(u->slope));
  return u->currentLevel;
}
