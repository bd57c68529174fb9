#include "sound/sound.h"

// Placeholder until the mixer lands.
int SoundOpen(int, int) { return 0; }
void SoundReset() {}
void SoundClose() {}
void SoundWriteOpll(uint8_t, uint8_t) {}
void SoundWritePsg(uint8_t, uint8_t) {}
uint8_t SoundReadPsg(uint8_t) { return 0xFF; }
void SoundWriteMsxAudio(int, uint8_t) {}
uint8_t SoundReadMsxAudio(int) { return 0xFF; }
void SoundWriteScc(uint16_t, uint8_t) {}
