// Cassette images (.CAS): blocks behind 8-byte markers on 8-byte boundaries,
// read and written through the BIOS cassette entries on tapeStream.
#pragma once
#include <cstdint>
#include <cstdio>

#include "cpu/z80.h"

extern FILE* tapeStream;  // the cassette image, or null
extern const uint8_t CassetteHeader[8];

void TapeFindHeader(Z80State& state);   // TAPION
void TapeReadByte(Z80State& state);     // TAPIN
void TapeWriteHeader(Z80State& state);  // TAPOON
void TapeWriteByte(Z80State& state);    // TAPOUT
