// Cycles charged per instruction, conditional extras included.
#include <gtest/gtest.h>

#include <vector>

#include "cpu_harness.h"

namespace {

struct CycleCase {
  const char* name;
  std::initializer_list<int> code;
  uint8_t flags;
  uint8_t b;
  int cycles;
};

const CycleCase cycleCases[] = {
    {"NOP", {0x00}, 0, 0, 4},
    {"LD BC,nn", {0x01, 0, 0}, 0, 0, 10},
    {"LD (nn),HL", {0x22, 0, 0x40}, 0, 0, 16},
    {"INC (HL)", {0x34}, 0, 0, 11},
    {"EX (SP),HL", {0xE3}, 0, 0, 19},
    {"JR e", {0x18, 0x10}, 0, 0, 12},
    {"JR NZ taken", {0x20, 0x10}, 0, 0, 12},
    {"JR NZ not taken", {0x20, 0x10}, FlagZ, 0, 7},
    {"DJNZ taken", {0x10, 0x10}, 0, 2, 13},
    {"DJNZ not taken", {0x10, 0x10}, 0, 1, 8},
    {"CALL NZ taken", {0xC4, 0, 0x40}, 0, 0, 17},
    {"CALL NZ not taken", {0xC4, 0, 0x40}, FlagZ, 0, 10},
    {"RET Z taken", {0xC8}, FlagZ, 0, 11},
    {"RET Z not taken", {0xC8}, 0, 0, 5},
    {"JP C taken", {0xDA, 0, 0x40}, FlagC, 0, 10},
    {"JP C not taken", {0xDA, 0, 0x40}, 0, 0, 10},
    {"RST 10h", {0xD7}, 0, 0, 11},
    {"CB register", {0xCB, 0x00}, 0, 0, 8},
    {"CB BIT (HL)", {0xCB, 0x46}, 0, 0, 12},
    {"CB RLC (HL)", {0xCB, 0x06}, 0, 0, 15},
    {"CB SET (HL)", {0xCB, 0xC6}, 0, 0, 15},
    {"NEG", {0xED, 0x44}, 0, 0, 8},
    {"RETN", {0xED, 0x45}, 0, 0, 14},
    {"LD A,I", {0xED, 0x57}, 0, 0, 9},
    {"RRD", {0xED, 0x67}, 0, 0, 18},
    {"SBC HL,SP", {0xED, 0x72}, 0, 0, 15},
    {"LD (nn),SP", {0xED, 0x73, 0, 0x40}, 0, 0, 20},
    {"LDI", {0xED, 0xA0}, 0, 0, 16},
    {"LDIR of one byte", {0xED, 0xB0}, 0, 0, 16},
    {"undefined ED costs nothing", {0xED, 0x00, 0x00}, 0, 0, 4},
    {"ED ED re-prefix costs nothing", {0xED, 0xED, 0x44}, 0, 0, 8},
    {"LD IX,nn", {0xDD, 0x21, 0, 0}, 0, 0, 14},
    {"ADD IX,BC", {0xDD, 0x09}, 0, 0, 15},
    {"LD A,(IX+d)", {0xDD, 0x7E, 0x05}, 0, 0, 19},
    {"INC (IY+d)", {0xFD, 0x34, 0x05}, 0, 0, 23},
    {"LD A,IXh", {0xDD, 0x7C}, 0, 0, 9},
    {"EX (SP),IX", {0xDD, 0xE3}, 0, 0, 23},
    {"JP (IX)", {0xDD, 0xE9}, 0, 0, 8},
    {"DD NOP: main cost plus 4", {0xDD, 0x00}, 0, 0, 8},
    {"DD JP nn: main cost plus 4", {0xDD, 0xC3, 0, 0x40}, 0, 0, 14},
    {"DD JR NZ taken: plus 4 and the extra", {0xDD, 0x20, 0x10}, 0, 0, 16},
    {"DD EX DE,HL", {0xDD, 0xEB}, 0, 0, 8},
    {"DD CB BIT", {0xDD, 0xCB, 0x05, 0x46}, 0, 0, 20},
    {"DD CB BIT any low bits", {0xDD, 0xCB, 0x05, 0x40}, 0, 0, 20},
    {"FD CB RLC", {0xFD, 0xCB, 0x05, 0x06}, 0, 0, 23},
    {"FD CB SET", {0xFD, 0xCB, 0x05, 0xFE}, 0, 0, 23},
    {"DD CB undefined costs nothing", {0xDD, 0xCB, 0x05, 0x00, 0x00}, 0, 0, 4},
    {"DD ED consumes two bytes at no cost", {0xDD, 0xED, 0x00}, 0, 0, 4},
};

TEST(Cycles, PerInstruction) {
  for (const CycleCase& c : cycleCases) {
    FlatMachine m;
    z80.af.low = c.flags;
    z80.bc.word = static_cast<uint16_t>(c.b << 8 | 1);
    z80.hl.word = 0x4000;
    EXPECT_EQ(m.CostOf(c.code), c.cycles) << c.name;
  }
}

// What a sequence of instructions costs in all: the cycles left when the
// trap after it runs, against the trap alone.
int SequenceCost(std::vector<int> code) {
  static int32_t leftAtTrap;
  auto run = [](const std::vector<int>& bytes) {
    FlatMachine m;
    for (size_t i = 0; i < bytes.size(); ++i) FlatMachine::ram[i] = static_cast<uint8_t>(bytes[i]);
    processorHooks.trap = [](Z80State& s) { leftAtTrap = s.cyclesLeft; };
    z80.bc.word = 3;
    z80.hl.word = 0x4000;
    z80.de.word = 0x5000;
    m.Run(100000);
    return leftAtTrap;
  };
  const int32_t alone = run({0xED, 0xFE, 0x76});
  code.insert(code.end(), {0xED, 0xFE, 0x76});
  return alone - run(code);
}

// An MSX waits once in every M1 cycle: each opcode and prefix byte, never
// an operand or displacement; LDIR fetches ED and B0 again for every byte.
TEST(Cycles, OneWaitPerM1CycleInAnMsx) {
  const struct {
    const char* name;
    std::vector<int> code;
    int cycles;  // plain
    int m1Cycles;
  } cases[] = {
      {"NOP", {0x00}, 4, 1},
      {"LD BC,nn", {0x01, 0, 0}, 10, 1},
      {"JR e", {0x18, 0x00}, 12, 1},
      {"CB register", {0xCB, 0x00}, 8, 2},
      {"CB SET (HL)", {0xCB, 0xC6}, 15, 2},
      {"NEG", {0xED, 0x44}, 8, 2},
      {"LDIR of three bytes", {0xED, 0xB0}, 21 + 21 + 16, 6},
      {"LD IX,nn", {0xDD, 0x21, 0, 0}, 14, 2},
      {"LD A,(IX+d)", {0xDD, 0x7E, 0x05}, 19, 2},
      {"DD NOP", {0xDD, 0x00}, 8, 2},
      {"DD CB BIT: DD and CB only", {0xDD, 0xCB, 0x05, 0x46}, 20, 2},
      {"DD DD LD IX,nn", {0xDD, 0xDD, 0x21, 0, 0}, 14, 3},
      {"ED ED NEG", {0xED, 0xED, 0x44}, 8, 3},
      {"undefined ED", {0xED, 0x00}, 0, 2},
  };
  for (int wait : {0, 1}) {
    processorM1Wait = wait;
    for (const auto& c : cases)
      EXPECT_EQ(SequenceCost(c.code), c.cycles + wait * c.m1Cycles) << c.name << ", wait " << wait;
  }
  processorM1Wait = 0;
}

}  // namespace
