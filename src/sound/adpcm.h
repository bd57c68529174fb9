// The ADPCM unit of the MSX-AUDIO chip: sample memory the Z80 fills and reads
// through the chip's registers, and a 4-bit ADPCM decoder that plays it back.
#pragma once
#include <cstdint>

// The output range the unit is made with (its volume's scale).
constexpr int32_t AdpcmOutputRange = 0x4000000;

// The fields a state file holds (the sample memory's bytes apart).
struct AdpcmSaved {
  int32_t outputRange;
  uint8_t adpcmRegs[16];
  uint8_t playControl;  // bit 7 start, bit 4 repeat
  int32_t addressShift;
  int32_t dummyReads;
  uint8_t playing;
  uint8_t endOfSample;
  uint8_t lastByte;
  uint32_t nibbleAddress;
  uint32_t stepFraction;
  uint32_t stepSize;  // 16.16 nibbles per output sample
  uint32_t startAddress, stopAddress;
  int32_t readOffset, writeOffset;
  int32_t deltaN;
  int32_t volumeValue;
  int32_t predictor;
  int32_t stepScale;
  int32_t currentLevel;
  int32_t volumeStep;
  int32_t smoothed;
  int32_t slope;
};

// The unit: its saved fields, its sample memory and the chip's rate.
struct AdpcmUnit : AdpcmSaved {
  uint8_t* memory;
  uint32_t memorySize;
  double freqBase;  // (clock / rate) / 72, copied from the chip
};

// Register 0..15 is the chip register minus 7.
void AdpcmWriteRegister(AdpcmUnit* unit, int reg, uint8_t value);
uint8_t AdpcmReadMemory(AdpcmUnit* unit);
void AdpcmReset(AdpcmUnit* unit, double freqBase);
// One output sample while playing: the value to add to the chip's sum.
int32_t AdpcmRenderSample(AdpcmUnit* unit);
// The level a nibble leaves, part of the way to the next smoothed value:
// volumeValue x before + slope x fraction / stepSize, truncated toward zero
// and held to the 32-bit range, in integers (stepSize 0: no slope part).
int32_t AdpcmInterpolatedLevel(int32_t volumeValue, int32_t before, int32_t slope, uint16_t fraction,
                               uint32_t stepSize);
