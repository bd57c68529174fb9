// vexa-cpm: runs a CP/M program on the emulator's processor core over 64 KB
// of flat RAM. The program is loaded at 0100h; the BDOS entry at 0005h
// prints characters (function 2) and "$"-terminated strings (function 9) on
// standard output and ignores every other function; the run ends when the
// program jumps to 0000h (or calls BDOS function 0, which does the same). Port reads return the port number, port
// writes are ignored. The BDOS and the warm-boot address are served by the processor's trap opcode ED FE, so the core
// runs unchanged.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu/z80.h"
#include "machine/usage.h"
#include "memory/memory.h"
#include "support/log.h"

namespace {

constexpr uint16_t ProgramStart = 0x0100;
constexpr long MaxProgramSize = 0xFF00;
constexpr uint16_t HighBdos = 0xFE00;  // BDOS trap when the program leaves room
constexpr int CpmSliceLength = 1 << 16;

uint8_t ram[0x10000];
unsigned long long tStates;
unsigned long long tStateLimit;
int sliceBudget;
bool finished;        // the program jumped to 0000h
bool stopped;         // the run was cut short
int remainingAtExit;  // cyclesLeft when the warm-boot trap ran

void EndRun(Z80State& s) {
  finished = true;
  remainingAtExit = s.cyclesLeft;
  s.cyclesLeft = 0;
  s.pendingInterrupt = RequestQuit;  // ends the loop at this slice end
}

void Bdos(Z80State& s) {
  switch (s.bc.low) {
    case 0:  // system reset: the same as a jump to 0000h
      EndRun(s);
      break;
    case 2: std::putchar(s.de.low); break;
    case 9: {
      uint16_t address = s.de.word;
      for (int count = 0; count < 0x10000 && ram[address] != '$'; ++count) std::putchar(ram[address++]);
      break;
    }
    default: break;
  }
}

void CpmTrap(Z80State& s) {
  const uint16_t at = static_cast<uint16_t>(s.pc.word - 2);
  if (at == 0x0000) {
    EndRun(s);
  } else if (at == 0x0005 || at == HighBdos) {
    Bdos(s);
  } else {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: trap opcode ED FE at %04Xh ignored\n", at);
  }
}

uint16_t CpmSliceEnd(Z80State& s) {
  tStates += static_cast<unsigned long long>(sliceBudget - (finished ? remainingAtExit : s.cyclesLeft));
  s.sliceLength = CpmSliceLength;
  sliceBudget = s.cyclesLeft + CpmSliceLength;
  if (finished) return RequestQuit;
  // Nothing here raises an interrupt, so a HALT never ends, enabled or not.
  if (s.interruptState & HaltedBit) {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: HALT at %04Xh, and no interrupt can end it\n", s.pc.word);
    stopped = true;
    return RequestQuit;
  }
  if (tStateLimit && tStates >= tStateLimit) {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: stopped after %llu T-states without a jump to 0000h\n",
        tStates);
    stopped = true;
    return RequestQuit;
  }
  return RequestNone;
}

uint8_t CpmPortRead(uint8_t port) { return port; }
void CpmPortWrite(uint8_t, uint8_t) {}

// One row per option of vexa-cpm: the parser, the usage line and --help
// read it. A row with a `number` takes a base-10 count of at least
// `minimum` into it, digits only (strtoull would take "-5" as a huge count);
// a row without one prints the help.
struct CpmOption {
  const char* name;
  unsigned long long* number;
  unsigned long long minimum;
  const char* badValue;  // the message for a value that is not such a count
  const char* helpName;  // the left column of --help (and the usage line's word); null: covered by the row above
  const char* help;
};

const CpmOption cpmOptions[] = {
    {"--max-tstates", &tStateLimit, 1, "--max-tstates takes a positive number", "--max-tstates N",
     "stop the run after N T-states (1 or more)"},
    {"-h", nullptr, 0, nullptr, "-h, --help", "this text"},
    {"--help", nullptr, 0, nullptr, nullptr, nullptr},
};

const CpmOption* FindCpmOption(const char* arg) {
  for (const CpmOption& option : cpmOptions)
    if (std::strcmp(option.name, arg) == 0) return &option;
  return nullptr;
}

bool ReadCount(const char* text, unsigned long long minimum, unsigned long long& number) {
  char* end = nullptr;
  errno = 0;
  number = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && errno == 0 && end && !*end && number >= minimum;
}

std::string UsageLine() {
  std::string line = "usage: vexa-cpm";
  for (const CpmOption& option : cpmOptions)
    if (option.number) line.append(" [").append(option.helpName).append("]");
  return line + " FILE.COM\n";
}

int Usage() {
  Log(LogChannel::Program, LogLevel::Error, "%s", UsageLine().c_str());
  return 2;
}

int Help() {
  Log(LogChannel::Program, LogLevel::Info, "%s", UsageLine().c_str());
  Log(LogChannel::Program, LogLevel::Info, "%s",
      "\nRuns a CP/M program on the emulator's processor over 64 KB of RAM: loaded at\n"
      "0100h, BDOS functions 2 and 9 print to standard output, function 0 or a jump\n"
      "to 0000h ends the run. Port reads return the port number. At the end the\n"
      "T-states, wall seconds and emulated MHz go to standard error.\n\n");
  for (const CpmOption& option : cpmOptions)
    if (option.helpName) PrintOptionHelp(option.helpName, option.help);
  Log(LogChannel::Program, LogLevel::Info, "%s",
      "\nExit status: 0 when the program ended, 1 when it cannot be loaded or was\n"
      "stopped, 2 for a bad command line.\n");
  return 0;
}

// Reads the program into RAM at 0100h; returns its size, or -1 after a message.
long LoadProgram(const char* name) {
  FILE* file = std::fopen(name, "rb");
  if (!file) {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: cannot open %s\n", name);
    return -1;
  }
  const size_t loaded = std::fread(ram + ProgramStart, 1, MaxProgramSize, file);
  const size_t size = loaded + (std::fgetc(file) != EOF ? 1 : 0);  // one byte more: too large
  const bool readError = std::ferror(file);
  std::fclose(file);
  if (readError) {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: cannot read %s\n", name);
    return -1;
  }
  if (size == 0) {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: %s is empty\n", name);
    return -1;
  }
  if (size > static_cast<size_t>(MaxProgramSize)) {
    Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: %s is larger than %ld bytes\n", name, MaxProgramSize);
    return -1;
  }
  return static_cast<long>(size);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const CpmOption* option = FindCpmOption(argv[i]);
    if (option && !option->number) return Help();
    if (option && i + 1 < argc) {
      if (!ReadCount(argv[++i], option->minimum, *option->number)) {
        Log(LogChannel::Program, LogLevel::Error, "vexa-cpm: %s\n", option->badValue);
        return 2;
      }
    } else if (argv[i][0] == '-' || name) {
      return Usage();
    } else {
      name = argv[i];
    }
  }
  if (!name) return Usage();
  const long size = LoadProgram(name);
  if (size < 0) return 1;

  // Page zero: the warm-boot trap at 0000h and the BDOS entry at 0005h. The
  // BDOS jumps to a trap at FE00h when the program leaves room there, so that
  // the address at 0006h gives the top of the program area as usual.
  ram[0x0000] = 0xED;
  ram[0x0001] = 0xFE;
  const bool roomAbove = ProgramStart + size <= HighBdos;
  if (roomAbove) {
    ram[0x0005] = 0xC3;
    ram[0x0006] = HighBdos & 0xFF;
    ram[0x0007] = HighBdos >> 8;
    ram[HighBdos] = 0xED;
    ram[HighBdos + 1] = 0xFE;
    ram[HighBdos + 2] = 0xC9;
  } else {
    ram[0x0005] = 0xED;
    ram[0x0006] = 0xFE;
    ram[0x0007] = 0xC9;
  }

  for (int page = 0; page < 8; ++page) MapReadPage(page, ram + page * PageSize);
  for (int page = 0; page < 4; ++page) {
    pageWritable[page] = true;
    primarySlot[page] = 0;
  }
  processorHooks = {CpmPortRead, CpmPortWrite, CpmSliceEnd, CpmTrap};

  std::memset(&z80, 0, sizeof z80);
  z80.sliceLength = CpmSliceLength;
  ProcessorReset(z80);
  z80.pc.word = ProgramStart;
  // A RET from the program returns to 0000h and ends the run.
  z80.sp.word = roomAbove ? HighBdos : 0x0000;
  z80.sp.word -= 2;
  ram[z80.sp.word] = 0;
  ram[static_cast<uint16_t>(z80.sp.word + 1)] = 0;
  sliceBudget = z80.cyclesLeft;

  const auto start = std::chrono::steady_clock::now();
  ProcessorRun(z80);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fflush(stdout);
  // The run's figures go to standard error, apart from the program's output.
  Log(LogChannel::Program, LogLevel::Error, "%llu T-states in %.3f s: %.1f emulated MHz\n", tStates, seconds,
      seconds > 0 ? static_cast<double>(tStates) / seconds / 1e6 : 0.0);
  return finished && !stopped ? 0 : 1;
}
