// OPLL module tables shared by the register and sample code.
#pragma once
#include <cstdint>

#include "sound/opll.h"

struct OpllTableSet {
  int32_t pitchModulation[256];
  int32_t amplitudeModulation[256];
  int16_t decibelToLinear[1024];
  int32_t attackCurve[128];
  uint16_t fullSine[512];
  uint16_t halfSine[512];
  OperatorPatch builtinPatches[38];
  uint32_t phaseIncrement[512][8][16];
  uint32_t attackIncrement[16][16];
  uint32_t decayIncrement[16][16];
  uint32_t noiseIncrement[512][8];
  int32_t level[16][8][64][4];
  int32_t rateKey[2][8][2];
  uint32_t sustainLevel[16];
  uint32_t pitchModulatorSpeed;
  uint32_t amplitudeModulatorSpeed;
  int built;
};

extern OpllTableSet opllTables;

void OpllDecodePatch(const uint8_t* bytes, OperatorPatch* modulator, OperatorPatch* carrier);
