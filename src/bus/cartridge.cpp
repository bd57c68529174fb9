#include "bus/cartridge.h"

// Placeholder until the cartridge loader lands.
uint8_t* cartridgeRom[2];
uint32_t cartridgeBlockMask[2];
uint8_t cartridgeBanks[2][4];
uint8_t* sram;

int LoadCartridge(const char*, int) { return 0; }
uint8_t GuessMapperType(const uint8_t*, uint32_t) { return 0; }
void MapperWrite(uint16_t, uint8_t) {}
void LoadStartupCartridges() {}
void SaveCartridgeSram() {}
void ForgetCartridges() {
  cartridgeRom[0] = cartridgeRom[1] = nullptr;
  sram = nullptr;
}
void ClearCartridgeBlockMasks() { cartridgeBlockMask[0] = cartridgeBlockMask[1] = 0; }
