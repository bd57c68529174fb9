// The DD and FD groups and the indexed bit group.
#include <gtest/gtest.h>

#include <vector>

#include "cpu_harness.h"

namespace {

struct IndexCase {
  const char* name;
  std::vector<int> code;
  uint16_t ix, iy, hl;
  // What must hold afterwards (register or memory; -1: not checked).
  int expectIx = -1, expectIy = -1, expectHl = -1, expectA = -1, expectF = -1;
  int memoryAddress = -1, expectMemory = -1;
};

const IndexCase indexCases[] = {
    {"LD IX,nn then LD A,IXh", {0xDD, 0x21, 0x34, 0x12, 0xDD, 0x7C}, 0, 0, 0, 0x1234, -1, -1, 0x12},
    {"INC IXl wraps and keeps IXh", {0xDD, 0x2C}, 0x12FF, 0, 0, 0x1200, -1, -1, -1, 0x50},
    {"INC IYh keeps IYl", {0xFD, 0x24}, 0, 0x7F01, 0, -1, 0x8001, -1, -1, 0x94},
    {"LD A,(IX-1) at IX=0 reads FFFF", {0xDD, 0x7E, 0xFF}, 0x0000, 0, 0, -1, -1, -1, 0xEE},
    {"LD H,(IX+5) loads the real H", {0xDD, 0x66, 0x05}, 0x4000, 0, 0x1111, 0x4000, -1, 0x5A11},
    {"LD (IX+d),L stores the real L", {0xDD, 0x75, 0x02}, 0x4000, 0, 0x1122, -1, -1, -1, -1, -1, 0x4002, 0x22},
    {"LD (IY+d),n takes d before n", {0xFD, 0x36, 0x03, 0x99}, 0, 0x4000, 0, -1, -1, -1, -1, -1, 0x4003, 0x99},
    {"LD IXh,IXl", {0xDD, 0x65}, 0x1234, 0, 0, 0x3434},
    {"DD 64 changes nothing", {0xDD, 0x64}, 0x1234, 0, 0x5678, 0x1234, -1, 0x5678},
    {"ADD A,IXl", {0xDD, 0x85}, 0x0001, 0, 0, -1, -1, -1, 0x01},
    {"CP (IY+5)", {0xFD, 0xBE, 0x05}, 0, 0x4000, 0, -1, -1, -1, 0x00, 0x93},
    {"ADD IX,IX", {0xDD, 0x29}, 0x8800, 0, 0, 0x1000, -1, -1, -1, 0x11},
    {"DD DD is ignored", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 0, 0, 0, 0x1234, 0},
    {"DD FD loads IY", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 0, 0, 0, 0, 0x1234},
    {"DD with HL-free opcode acts as the main group", {0xDD, 0x3E, 0x42}, 0, 0, 0, -1, -1, -1, 0x42},
    {"DD EB swaps DE and HL", {0xDD, 0xEB}, 0x1111, 0, 0x2222, 0x1111, -1, 0x0000},
    {"BIT 0,(IX+5) with any low bits", {0xDD, 0xCB, 0x05, 0x40}, 0x4000, 0, 0, -1, -1, -1, -1, 0x54},
    {"BIT 6,(IX+5)", {0xDD, 0xCB, 0x05, 0x76}, 0x4000, 0, 0, -1, -1, -1, -1, 0x10},
    {"RLC (IX+5) writes back", {0xDD, 0xCB, 0x05, 0x06}, 0x4000, 0, 0, -1, -1, -1, -1, 0x84, 0x4005, 0xB4},
    {"SET 0,(IY-2)", {0xFD, 0xCB, 0xFE, 0xC6}, 0, 0x4007, 0, -1, -1, -1, -1, -1, 0x4005, 0x5B},
    {"RES 6,(IY+5)", {0xFD, 0xCB, 0x05, 0xB6}, 0, 0x4000, 0, -1, -1, -1, -1, -1, 0x4005, 0x1A},
    {"INC (IX+5)", {0xDD, 0x34, 0x05}, 0x4000, 0, 0, -1, -1, -1, -1, 0x00, 0x4005, 0x5B},
    {"EX (SP),IX", {0xDD, 0xE3}, 0x1234, 0, 0, 0xBBAA, -1, -1, -1, -1, 0xF000, 0x34},
    {"PUSH IY then POP HL", {0xFD, 0xE5, 0xE1}, 0, 0xCAFE, 0, -1, 0xCAFE, 0xCAFE},
    {"LD (nn),IX", {0xDD, 0x22, 0x00, 0x50}, 0x1234, 0, 0, -1, -1, -1, -1, -1, 0x5001, 0x12},
};

TEST(Index, Instructions) {
  for (const IndexCase& c : indexCases) {
    FlatMachine m;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = static_cast<uint8_t>(c.code[i]);
    m.ram[0x100 + c.code.size()] = 0x76;
    m.ram[0xFFFF] = 0xEE;
    m.ram[0x4005] = 0x5A;
    m.Load(0xF000, {0xAA, 0xBB});
    z80.pc.word = 0x100;
    z80.ix.word = c.ix;
    z80.iy.word = c.iy;
    z80.hl.word = c.hl;
    z80.af.word = 0;
    m.Run();
    if (c.expectIx >= 0) {
      EXPECT_EQ(z80.ix.word, c.expectIx) << c.name;
    }
    if (c.expectIy >= 0) {
      EXPECT_EQ(z80.iy.word, c.expectIy) << c.name;
    }
    if (c.expectHl >= 0) {
      EXPECT_EQ(z80.hl.word, c.expectHl) << c.name;
    }
    if (c.expectA >= 0) {
      EXPECT_EQ(z80.af.high, c.expectA) << c.name;
    }
    if (c.expectF >= 0) {
      EXPECT_EQ(z80.af.low, c.expectF) << c.name;
    }
    if (c.memoryAddress >= 0) {
      EXPECT_EQ(m.ram[c.memoryAddress], c.expectMemory) << c.name;
    }
  }
}

TEST(Index, JumpThroughIndexAndPrefixedSelfLoopReachesSliceEnds) {
  FlatMachine m;
  m.Load(0x100, {0xDD, 0xE9});              // JP (IX)
  m.Load(0x200, {0xDD, 0xC3, 0x00, 0x02});  // DD JP 0200h, forever
  z80.pc.word = 0x100;
  z80.ix.word = 0x200;
  m.quitAfterSlices = 3;
  m.sliceLength = 100;
  EXPECT_EQ(m.Run(100), 0x200);
  EXPECT_EQ(FlatMachine::sliceEnds, 3);
}

}  // namespace
