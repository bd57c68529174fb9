// Audio output: the device, the mixer and the bus entry points of the chips.
#pragma once
#include <cstdint>

int SoundOpen(int rate, int verbose);
void SoundReset();
void SoundClose();

// Bus entry points, one forward each to a synthesizer.
void SoundWriteOpll(uint8_t reg, uint8_t value);
void SoundWritePsg(uint8_t reg, uint8_t value);
uint8_t SoundReadPsg(uint8_t reg);
void SoundWriteMsxAudio(int port, uint8_t value);
uint8_t SoundReadMsxAudio(int port);
void SoundWriteScc(uint16_t address, uint8_t value);
