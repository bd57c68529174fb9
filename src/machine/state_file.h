// State snapshot files: the whole machine frozen in one file, resumed at
// start-up and saved on the user's request.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t StateHeaderSize = 16;
constexpr size_t StateFixedSize = 1816;  // header and blocks 1 to 9
constexpr uint8_t StateMagic[5] = {'S', 'T', 'E', 0x1A, 0x02};

// The sum of the loaded ROM images that ties a state file to its ROM set.
uint16_t StateRomChecksum();
// The size of a state file for the configured RAM and VRAM.
size_t StateFileSize();

// Resumes the machine from a file. A file that does not match this machine
// or does not hold every block in full is refused before anything changes.
bool LoadState(const char* fileName);
// Writes the machine's state through a temporary file renamed into place.
bool SaveState(const char* fileName);
