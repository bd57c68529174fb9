// A flat 64 KB machine around the real processor for unit tests: memory
// through the normal page table, ports and slice ends through the hooks.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu/z80.h"
#include "memory/memory.h"

struct FlatMachine {
  static inline uint8_t ram[0x10000];
  static inline uint8_t portValues[256];
  static inline std::vector<std::pair<uint8_t, uint8_t>> portWrites;
  static inline int sliceEnds;
  static inline int sliceLength;      // stored into sliceLength at each slice end
  static inline int quitAfterSlices;  // quit at this slice end (0: only on halt)
  static inline bool quitOnHalt;
  static inline uint16_t raiseFrom;  // slice end index from which the line is held
  static inline uint16_t heldRequest;
  static inline int traps;
  static inline uint16_t trapPc;
  static inline std::vector<int> cyclesAtSliceEnd;

  FlatMachine() {
    std::memset(ram, 0, sizeof ram);
    std::memset(portValues, 0xFF, sizeof portValues);
    portWrites.clear();
    cyclesAtSliceEnd.clear();
    sliceEnds = 0;
    sliceLength = 1000000;
    quitAfterSlices = 0;
    quitOnHalt = true;
    raiseFrom = 0xFFFF;
    heldRequest = RequestMaskable;
    traps = 0;
    trapPc = 0;
    for (int page = 0; page < 8; ++page) MapReadPage(page, ram + page * PageSize);
    for (int page = 0; page < 4; ++page) {
      pageWritable[page] = true;
      primarySlot[page] = 0;
    }
    processorHooks.portRead = [](uint8_t port) { return portValues[port]; };
    processorHooks.portWrite = [](uint8_t port, uint8_t value) { portWrites.emplace_back(port, value); };
    processorHooks.sliceEnd = SliceEnd;
    processorHooks.trap = [](Z80State& s) {
      ++traps;
      trapPc = s.pc.word;
    };
    std::memset(&z80, 0, sizeof z80);
    z80.sliceLength = 160;
    ProcessorReset(z80);
    z80.sp.word = 0xF000;
  }
  ~FlatMachine() { processorHooks = {}; }

  static uint16_t SliceEnd(Z80State& s) {
    cyclesAtSliceEnd.push_back(s.cyclesLeft);
    ++sliceEnds;
    s.sliceLength = sliceLength;
    if (quitAfterSlices && sliceEnds >= quitAfterSlices) return RequestQuit;
    if (quitOnHalt && (s.interruptState & HaltedBit)) return RequestQuit;
    if (sliceEnds >= raiseFrom) s.pendingInterrupt = heldRequest;
    return s.pendingInterrupt;
  }

  void Load(uint16_t address, std::initializer_list<int> bytes) {
    for (int b : bytes) ram[address++] = static_cast<uint8_t>(b);
  }
  // Runs from pc with a budget until the program halts (or the set quit).
  uint16_t Run(int budget = 1000000) {
    z80.cyclesLeft = budget;
    return ProcessorRun(z80);
  }
  // Runs the instruction at 0 with a budget of 1 cycle and returns what it
  // cost: the first slice end comes right after it and ends the run. An
  // instruction that costs nothing lets the next one (a NOP in the tests)
  // run as well.
  int CostOf(std::initializer_list<int> bytes) {
    Load(0, bytes);
    z80.cyclesLeft = 1;
    quitAfterSlices = 1;
    ProcessorRun(z80);
    return 1 - cyclesAtSliceEnd.at(0);
  }
};
