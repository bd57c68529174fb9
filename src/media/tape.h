// Cassette images (.CAS): blocks behind 8-byte markers on 8-byte boundaries,
// read and written through the BIOS cassette entries on tapeStream.
#pragma once
#include <cstdint>
#include <cstdio>

#include "cpu/z80.h"

extern FILE* tapeStream;  // the cassette image, or null
extern const uint8_t CassetteHeader[8];

// TAPION. A long search runs in steps: until it ends, the trap leaves pc on
// itself to run again.
void TapeFindHeader(Z80State& state);
void TapeReadByte(Z80State& state);     // TAPIN
void TapeWriteHeader(Z80State& state);  // TAPOON
void TapeWriteByte(Z80State& state);    // TAPOUT
// Forgets a header search that was under way (reset, tape closed).
void TapeStopSearch();
