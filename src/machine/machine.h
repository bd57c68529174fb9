// Machine start-up, reset and shut-down.
#pragma once
#include <cstdint>
#include <cstdio>

#include "machine/config.h"

constexpr int CmosSize = 52;

extern uint8_t cmos[CmosSize];
extern bool cmosDirty;
extern bool sramDirty;
extern uint8_t* kanjiRom;   // 131072 bytes, or null
extern uint8_t* fontData;   // 2048 bytes, or null
extern FILE* printerStream;
extern FILE* tapeStream;    // the cassette image, or null
extern bool diskRomPresent;

// Start-up and shut-down messages: printed (and flushed) while verbose is set.
void Say(const char* text);
template <typename... Args>
void Say(const char* format, Args... args) {
  if (machineConfig.verbose) {
    std::printf(format, args...);
    std::fflush(stdout);
  }
}

// 0 on failure, 1 after the emulation ended normally.
int StartMachine();
void StopMachine();
void MachineReset(bool clearRam);

// Reads size bytes (0: the whole file, only without a buffer) of a file into
// buffer, or into a new block kept in the allocation list. Null on failure.
uint8_t* LoadRomFile(const char* fileName, long size, uint8_t* buffer, long* loadedSize = nullptr);

// Allocates a block that lives until shut-down; null on failure.
uint8_t* AllocateBlock(size_t size);

// Writes a save file through a temporary file renamed into place, so that a
// failed write keeps the previous file. True when every byte was written.
bool WriteFileAtomically(const char* fileName, const uint8_t* data, size_t size);
