// Cartridges in slots 1 and 2 and their ROM mappers.
#pragma once
#include <cstdint>
#include <string>

constexpr int SramSize = 16384;     // two 4 KB banks, each repeated once
constexpr int SramFileSize = 8192;  // bank 0 then bank 1

// The mapper types, as -rom numbers them. 7 (and any number without a row)
// is "not forced": start-up guesses large images.
enum MapperTypeNumber : uint8_t {
  MapperGeneric8 = 0,
  MapperGeneric16 = 1,
  MapperKonami5 = 2,
  MapperKonami4 = 3,
  MapperAscii8 = 4,
  MapperAscii16 = 5,
  MapperGameMaster2 = 6,
  MapperUnknown = 7,
  MapperAscii8Sram8 = 8,
  MapperAscii8Sram32 = 9,
  MapperAscii16Sram2 = 10,
  MapperAscii16Sram8 = 11,
  MapperNeo8 = 12,
  MapperNeo16 = 13,
  MapperKonamiScc = 14,
  MapperFmPac = 15,
  MapperSccPlus = 16,
  MapperTypeCount = 17,
};

extern uint8_t* cartridgeRom[2];
extern uint32_t cartridgeBlockMask[2];
// Block shown per window; 0xFF in window 3: SRAM shown (Game Master 2), and
// SramWindowMark plus the SRAM block for the battery SRAM of the ASCII
// types. Wider than a byte: an image over 2 MB has blocks above 255.
extern uint32_t cartridgeBanks[2][4];
constexpr uint32_t SramWindowMark = 0x80000000u;
extern uint8_t* sram;
// Set when the program wrote the SRAM; shut-down saves it then.
extern bool sramDirty;
// Set by start-up when disk.rom was loaded into slot 3-1.
extern bool diskRomPresent;

// What a cartridge holds besides its image and banks: the battery SRAM of
// the ASCII SRAM types (saved beside the image), the NEO segment registers
// and the Konami SCC's switch.
struct CartridgeExtras {
  uint8_t* sram;            // the SRAM as the windows show it (a 2 KB SRAM repeated over 8 KB), or none
  uint32_t sramBytes;       // what the save file holds
  bool sramDirty;           // written since it was loaded or saved
  char sramFile[256];       // the image's name with .SRM for its extension
  uint16_t neoSegments[6];  // NEO8: six 8 KB banks from 0x0000; NEO16: three 16 KB banks
  bool sccEnabled;          // Konami SCC, SCC-I: the SCC is switched on
  uint8_t* sccPage;         // 8 KB: the block under the SCC with the SCC at 0x1800-0x1FFF
  uint8_t sccPlusMode;      // SCC-I: the mode register (0xBFFE); bit 5: the SCC-I's own registers
  uint8_t sccPlusBanks[4];  // SCC-I: the bank registers as written
  uint8_t fmPacEnable[2];   // FM-PAC: the bytes at 0x5FFE and 0x5FFF (0x4D 0x69 show the SRAM)
  uint8_t opllRegister;     // FM-PAC: the OPLL register selected at 0x7FF4
};
extern CartridgeExtras cartridgeExtras[2];

// "GENERIC/8kB" ... "KONAMI-SCC"; "UNKNOWN" for 7 and any number without a row.
const char* MapperTypeName(uint8_t type);
// The type a -rom name (any case) or number names; false when it names none.
bool MapperTypeFromName(const char* name, uint8_t& type);
// True for 7 and the numbers without a row: start-up guesses the type.
bool MapperTypeIsGuessed(uint8_t type);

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
// A write that reached no RAM (any address; the cartridge selected in its page).
void MapperWrite(uint16_t address, uint8_t value);

// Start-up: both cartridges with guessed types, the Game Master 2 SRAM, the
// battery SRAM of the ASCII types and the painter image of MSX2 and MSX2+.
void LoadStartupCartridges();
// The sound cartridges of the command line, once the images are loaded:
// -scc, an SCC cartridge without ROM in slot B (-sccplus: the SCC-I sound
// cartridge with its 128 KB of RAM), and -fmpac, the FM-PAC
// (fmpac.rom with its SRAM, kept in PAC.SRM) in slot B or, when B holds an
// image, in slot A. False, after the message, when there is no room.
bool InsertSccCartridge(bool sccPlus);
bool InsertFmPacCartridge();
// Shut-down and state saves: writes each SRAM that changed; false (with the
// reason on standard error) when one could not be written.
bool SaveCartridgeSram();
// Forgets both images and the SRAM (their blocks belong to start-up).
void ForgetCartridges();
void ClearCartridgeBlockMasks();
// After a state load: shows in every window what the banks and the
// cartridges' registers select.
void RebuildCartridgeWindows();

// The cartridges' part of a state file (cartridge_state.cpp): SRAM contents,
// NEO segments, the SCC switch and the windows that show SRAM.
class StateWriter;
class StateReader;
void SaveCartridgeState(StateWriter& out);
void ReadCartridgeState(StateReader& in);
void ApplyCartridgeState();
// A file without the part: what the base blocks' banks select.
void ResetCartridgeState();
