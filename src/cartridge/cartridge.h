// Cartridges in slots 1 and 2 and their ROM mappers.
#pragma once
#include <cstdint>

constexpr int SramSize = 16384;     // two 4 KB banks, each repeated once
constexpr int SramFileSize = 8192;  // bank 0 then bank 1

extern uint8_t* cartridgeRom[2];
extern uint32_t cartridgeBlockMask[2];
// Block shown per window; 0xFF in window 3: SRAM shown (Game Master 2). Wider
// than a byte: an image over 2 MB has blocks above 255.
extern uint32_t cartridgeBanks[2][4];
extern uint8_t* sram;
// Set when the program wrote the SRAM; shut-down saves it then.
extern bool sramDirty;
// Set by start-up when disk.rom was loaded into slot 3-1.
extern bool diskRomPresent;

// "GENERIC/8kB" ... "GMASTER2/SRAM"; "UNKNOWN" for 7 and above.
const char* MapperTypeName(uint8_t type);

int LoadCartridge(const char* fileName, int slotIndex);
uint8_t GuessMapperType(const uint8_t* image, uint32_t size);
void MapperWrite(uint16_t address, uint8_t value);

// Start-up: both cartridges with guessed types, the Game Master 2 SRAM and
// the extra images of MSX2 and MSX2+.
void LoadStartupCartridges();
// Shut-down: saves the SRAM when it changed.
void SaveCartridgeSram();
// Forgets both images and the SRAM (their blocks belong to start-up).
void ForgetCartridges();
void ClearCartridgeBlockMasks();
