// State snapshot files: the whole machine frozen in one file, resumed at
// start-up and saved or loaded on the user's request.
//
// The base blocks (header, processor, PPI, VDP, port records, machine block,
// RAM and VRAM) are followed by an extension: a tag, a version, a part
// count, a length and a CRC-32, then every other subsystem's part. A reader
// of the base blocks alone ignores the extension; a file without one loads
// as the base blocks say.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t StateHeaderSize = 16;
constexpr size_t StateFixedSize = 1816;  // header and blocks 1 to 9
constexpr uint8_t StateMagic[5] = {'S', 'T', 'E', 0x1A, 0x02};

// The sum of the loaded ROM images that ties a state file to its ROM set.
uint16_t StateRomChecksum();
// The size of the base blocks for the configured RAM and VRAM.
size_t StateFileSize();

enum class StateReading { Whole, BaseOnly };

// Resumes the machine from a file before the processor loop starts. A file
// that does not match this machine, does not hold every block in full, or
// whose extension is damaged or foreign is refused before anything changes;
// StateRefusal then says why. BaseOnly reads as a reader that knows only the
// base blocks.
bool LoadState(const char* fileName, StateReading reading = StateReading::Whole);
// The same between two processor slices of a running machine (see
// state_actions.h): the processor loop finishes the slice end itself.
bool LoadStateBetweenSlices(const char* fileName);
// Why the last load refused its file: "made with other ROMs", "truncated at
// block 10 (RAM) ...", "bad checksum in the extension", ...
const char* StateRefusal();
// After a load: names, in one message each, the parts of the file that this
// program does not know (skipped) and those the file lacks (left at their
// reset state). Nothing when the file held every part and no other.
void ReportStateLoadNotes(const char* fileName);
// Writes the machine's state through a temporary file renamed into place.
bool SaveState(const char* fileName);
// Why the last SaveState failed ("cannot create it: Permission denied").
const char* StateSaveFailure();
// Why an existing file cannot be a state file, from its header alone (not
// a state file, an unknown version); empty when the header is one, or when
// the file does not exist. The rest is checked when it is loaded.
std::string StateFileHeaderProblem(const char* fileName);
