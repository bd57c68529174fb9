#include "media/tape.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "media/bios_traps.h"
#include "support/log.h"
#include "support/machine_config.h"

FILE* tapeStream;
const uint8_t CassetteHeader[8] = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};

namespace {

// A stdio update stream needs a seek between reading and writing; remember
// what the last operation on which stream was.
enum class TapeDirection { Unknown, Reading, Writing };
FILE* lastStream;
TapeDirection lastDirection = TapeDirection::Unknown;

void Turn(FILE* tape, TapeDirection direction) {
  if (tape != lastStream || lastDirection != direction) std::fseek(tape, 0, SEEK_CUR);
  lastStream = tape;
  lastDirection = direction;
}

void Rewind(FILE* tape) {
  std::rewind(tape);
  lastStream = tape;
  lastDirection = TapeDirection::Unknown;
}

// Moves forward to the next multiple of 8; false if that fails.
bool AlignToBlock(FILE* tape) {
  const long position = std::ftell(tape);
  if (position < 0) return false;
  lastStream = tape;
  lastDirection = TapeDirection::Unknown;
  if (position % 8 == 0) return true;
  return std::fseek(tape, position + 8 - position % 8, SEEK_SET) == 0;
}

// A header search reads at most TapeSearchStep bytes each time the trap runs;
// until it ends the trap leaves pc on itself, like a repeating block
// instruction, so frames go on and a quit request is seen meanwhile. It ends
// at the end of the image, or once it has read as many bytes as the image
// holds: one pass. A stream without a size (a device, a pipe) counts as
// UnsizedTapeLength bytes, far more than any cassette holds.
constexpr long TapeSearchStep = 4096;
constexpr long UnsizedTapeLength = 16L << 20;

struct TapeSearch {
  FILE* stream;  // the tape being searched, null when no search goes on
  long bytesLeft;
};
TapeSearch search;

long SearchLength(FILE* tape) {
  struct stat info;
  if (fstat(fileno(tape), &info) == 0 && S_ISREG(info.st_mode)) return static_cast<long>(info.st_size);
  return UnsizedTapeLength;
}

void TapeMessage(const char* text) { Log(LogChannel::Media, LogLevel::Trace, "%s", text); }

}  // namespace

void TapeFindHeader(Z80State& state) {
  FILE* tape = tapeStream;
  TrapSetCarry(state);
  if (!tape || search.stream != tape) {
    TapeMessage("TAPE: Looking for header...");
    if (!tape) return TapeMessage("FAILED\n");
    if (!AlignToBlock(tape)) {
      TapeMessage("FAILED\n");
      return Rewind(tape);
    }
    search = {tape, SearchLength(tape)};
  }
  Turn(tape, TapeDirection::Reading);
  uint8_t block[8];
  for (long stepRead = 0; stepRead < TapeSearchStep; stepRead += sizeof block) {
    if (search.bytesLeft <= 0 || std::fread(block, 1, sizeof block, tape) != sizeof block) {
      search = {};
      Rewind(tape);
      return TapeMessage("FAILED\n");
    }
    search.bytesLeft -= static_cast<long>(sizeof block);
    if (std::memcmp(block, CassetteHeader, sizeof block) == 0) {
      search = {};
      TapeMessage("OK\n");
      return TrapSucceed(state);
    }
  }
  // Not found yet: the trap runs again a scan line later.
  state.pc.word = static_cast<uint16_t>(state.pc.word - 2);
  state.cyclesLeft -= machineConfig.cyclesPerLine;
}

void TapeStopSearch() { search = {}; }

void TapeReadByte(Z80State& state) {
  TrapSetCarry(state);
  FILE* tape = tapeStream;
  if (!tape) return;
  Turn(tape, TapeDirection::Reading);
  const int byte = std::fgetc(tape);
  if (byte == EOF) return Rewind(tape);
  state.af.high = static_cast<uint8_t>(byte);
  TrapSucceed(state);
}

// Writes go straight to the file, so a failure is reported to the program and
// a finished save survives the emulator being stopped.
void TapeWriteHeader(Z80State& state) {
  TrapSetCarry(state);
  FILE* tape = tapeStream;
  if (!tape || !AlignToBlock(tape)) return;
  Turn(tape, TapeDirection::Writing);
  if (std::fwrite(CassetteHeader, 1, sizeof CassetteHeader, tape) != sizeof CassetteHeader) return;
  if (std::fflush(tape) != 0) return;
  TrapSucceed(state);
}

void TapeWriteByte(Z80State& state) {
  TrapSetCarry(state);
  FILE* tape = tapeStream;
  if (!tape) return;
  Turn(tape, TapeDirection::Writing);
  if (std::fputc(state.af.high, tape) == EOF || std::fflush(tape) != 0) return;
  TrapSucceed(state);
}
