// The Z80 processor record and its execution loop.
#pragma once
#include <cstddef>
#include <cstdint>

// A 16-bit register that can also be addressed as two bytes. Stored in 4
// bytes (value plus 2 bytes of padding): state files hold the record as is.
struct RegisterPair {
  union {
    uint16_t word;
    struct {
      uint8_t low;
      uint8_t high;
    };
  };
  uint16_t padding;
};
static_assert(sizeof(RegisterPair) == 4);

// Interrupt request values passed around the loop.
constexpr uint16_t RequestNone = 0xFFFF;
constexpr uint16_t RequestQuit = 0xFFFE;
constexpr uint16_t RequestMaskable = 0x00FF;  // opcode of RST 38h

// Bits of Z80State::interruptState.
constexpr uint8_t Iff1Bit = 0x01;
constexpr uint8_t InterruptMode1Bit = 0x02;
constexpr uint8_t InterruptMode2Bit = 0x04;
constexpr uint8_t Iff2Bit = 0x08;
constexpr uint8_t EiPendingBit = 0x20;
constexpr uint8_t HaltedBit = 0x80;

// Flag bits of F.
constexpr uint8_t FlagS = 0x80, FlagZ = 0x40, FlagY = 0x20, FlagH = 0x10, FlagX = 0x08, FlagPV = 0x04, FlagN = 0x02,
                  FlagC = 0x01;

struct Z80State {
  RegisterPair af, bc, de, hl, ix, iy, pc, sp;
  RegisterPair altAf, altBc, altDe, altHl;
  uint8_t interruptState;
  uint8_t regI;
  uint8_t regR;
  uint8_t padding0;
  int32_t sliceLength;
  int32_t cyclesLeft;
  int32_t eiSavedCycles;
  uint16_t pendingInterrupt;
  uint8_t clearPendingOnAccept;
  uint8_t reportBadOpcodes;
  uint8_t reserved[4];
  uint32_t instanceTag;
};
static_assert(sizeof(Z80State) == 76, "state files store the record byte for byte");
static_assert(offsetof(Z80State, interruptState) == 48);
static_assert(offsetof(Z80State, sliceLength) == 52);
static_assert(offsetof(Z80State, pendingInterrupt) == 64);
static_assert(offsetof(Z80State, instanceTag) == 72);

// The one processor of the machine.
extern Z80State z80;

// Where the processor's port accesses, slice ends and trap opcode go: the
// only way out of the processor besides memory. Every hook must be set
// before ProcessorRun: the machine installs its port map, scanline handler
// and BIOS traps at start-up; a host that runs the processor on its own (the
// CP/M runner, unit tests, the benchmark) installs its own. Only I/O
// instructions, slice ends and the trap look at them.
struct ProcessorHooks {
  uint8_t (*portRead)(uint8_t port);
  void (*portWrite)(uint8_t port, uint8_t value);
  // Sets sliceLength and returns the request value: RequestMaskable,
  // RequestNone, or RequestQuit to leave the loop.
  uint16_t (*sliceEnd)(Z80State& state);
  // The trap opcode ED FE; pc points after it.
  void (*trap)(Z80State& state);
};
extern ProcessorHooks processorHooks;

// Wait cycles added to every M1 cycle (each opcode and prefix byte fetched,
// the interrupt acknowledge): 1 in an MSX, whose processor waits once in
// each; 0 for a plain Z80 (the default: the CP/M runner, tests). Set before
// ProcessorRun.
extern int32_t processorM1Wait;

void ProcessorReset(Z80State& state);
// Runs until the slice end asks to quit; returns pc at that moment.
uint16_t ProcessorRun(Z80State& state);
void ProcessorInterrupt(Z80State& state, uint16_t request);
