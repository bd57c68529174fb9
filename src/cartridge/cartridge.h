// Cartridges in slots 1 and 2 and their ROM mappers.
#pragma once
#include <cstdint>
#include <string>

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

// Whether a file can be loaded as a cartridge image, and how it is laid out.
// The one test of a usable image: the command line's check of the files it
// names and the loader both ask it.
struct CartridgeImageCheck {
  std::string problem;      // empty: usable; else the reason, for "cannot use 'X': ..."
  bool absent = false;      // no such file
  bool cannotOpen = false;  // not opened (absent, unreadable, a folder)
  bool noHeader = false;    // no "AB" header where an image has one
  long size = 0;
  bool startsAtZero = false;  // laid out from 0x0000: the header at 4000h
  bool headerAtEnd = false;   // the header in the last 16 KB
};
CartridgeImageCheck CheckCartridgeImage(const char* fileName);

// Loads an image into cartridge slot slotIndex (0 A, 1 B): 1 on success.
// An absent file says nothing; one that cannot be used says why on
// standard error.
int LoadCartridge(const char* fileName, int slotIndex);
uint8_t GuessMapperType(const uint8_t* image, uint32_t size);
void MapperWrite(uint16_t address, uint8_t value);

// Start-up: both cartridges with guessed types, the Game Master 2 SRAM and
// the painter image of MSX2 and MSX2+.
void LoadStartupCartridges();
// Shut-down: saves the SRAM when it changed; false (with the reason on
// standard error) when it could not be written.
bool SaveCartridgeSram();
// Forgets both images and the SRAM (their blocks belong to start-up).
void ForgetCartridges();
void ClearCartridgeBlockMasks();
