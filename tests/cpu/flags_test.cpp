// Results and flags of single instructions, bits 5 and 3 included.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "cpu_harness.h"

namespace {

struct FlagCase {
  const char* name;
  std::vector<int> code;
  uint16_t af, bc, hl;
  uint16_t expectAf;
  int expectHl = -1;
  int expectB = -1;
};

const FlagCase flagCases[] = {
    {"DAA after an addition past 99", {0x27}, 0x9A00, 0, 0, 0x0055},
    {"DAA after a subtraction from 0", {0x27}, 0x0013, 0, 0, 0x9A9F},
    {"DAA after a BCD addition with a low digit over 9", {0x27}, 0x3C00, 0, 0, 0x4214},
    {"DAA takes bits 5 and 3 from the result", {0x27}, 0x2800, 0, 0, 0x282C},
    {"XOR A", {0xAF}, 0x5AFF, 0, 0, 0x0044},
    {"SUB A", {0x97}, 0x5A00, 0, 0, 0x0042},
    {"SBC A,A with carry", {0x9F}, 0x5A01, 0, 0, 0xFF93},
    {"INC A to 80", {0x3C}, 0x7F00, 0, 0, 0x8094},
    {"INC A keeps carry", {0x3C}, 0x7F01, 0, 0, 0x8095},
    {"INC A to 0", {0x3C}, 0xFF00, 0, 0, 0x0050},
    {"DEC A from 80", {0x3D}, 0x8001, 0, 0, 0x7F17},
    {"DEC A to 0", {0x3D}, 0x0100, 0, 0, 0x0042},
    {"CP equal sets Z and N only", {0xB8}, 0x3CFF, 0x3C00, 0, 0x3C42},
    {"CP clears bits 5 and 3 of the operand", {0xFE, 0x28}, 0x2800, 0, 0, 0x2842},
    {"CP borrow", {0xFE, 0x01}, 0x0000, 0, 0, 0x0093},
    {"ADD A overflow", {0xC6, 0x01}, 0x7F00, 0, 0, 0x8094},
    {"ADD A carry to 0", {0xC6, 0x01}, 0xFF00, 0, 0, 0x0051},
    {"ADC A adds the carry", {0xCE, 0x00}, 0x0F01, 0, 0, 0x1010},
    {"SUB overflow", {0xD6, 0x01}, 0x8000, 0, 0, 0x7F16},
    {"SBC subtracts the carry", {0xDE, 0x00}, 0x0001, 0, 0, 0xFF93},
    {"AND gives H", {0xE6, 0x0F}, 0xF000, 0, 0, 0x0054},
    {"OR parity", {0xF6, 0x01}, 0x8000, 0, 0, 0x8184},
    {"XOR odd parity", {0xEE, 0x01}, 0x0000, 0, 0, 0x0100},
    {"NEG of 80", {0xED, 0x44}, 0x8000, 0, 0, 0x8087},
    {"NEG of 0", {0xED, 0x44}, 0x0001, 0, 0, 0x0042},
    {"NEG of 1", {0xED, 0x44}, 0x0100, 0, 0, 0xFF93},
    {"CPL keeps the rest", {0x2F}, 0x0FC1, 0, 0, 0xF0D3},
    {"SCF keeps S Z 5 3 P/V", {0x37}, 0x00FE, 0, 0, 0x00ED},
    {"CCF moves C to H", {0x3F}, 0x0001, 0, 0, 0x0010},
    {"CCF sets C", {0x3F}, 0x0010, 0, 0, 0x0001},
    {"RLCA keeps S Z 5 3 P/V", {0x07}, 0x01FF, 0, 0, 0x02EC},
    {"RRCA carry out", {0x0F}, 0x0100, 0, 0, 0x8001},
    {"RLA shifts the carry in", {0x17}, 0x8001, 0, 0, 0x0101},
    {"RRA shifts the carry in", {0x1F}, 0x0101, 0, 0, 0x8001},
    {"BIT 7,A set", {0xCB, 0x7F}, 0x8000, 0, 0, 0x8090},
    {"BIT 0,A clear keeps C", {0xCB, 0x47}, 0xFE01, 0, 0, 0xFE55},
    {"SLL B", {0xCB, 0x30}, 0, 0x8000, 0, 0x0001, -1, 0x01},
    {"SRA A", {0xCB, 0x2F}, 0x8100, 0, 0, 0xC085},
    {"RR B takes the carry", {0xCB, 0x18}, 0x0001, 0x0200, 0, 0x0084, -1, 0x81},
    {"RLC A", {0xCB, 0x07}, 0x8000, 0, 0, 0x0101},
    {"SRL A to 0", {0xCB, 0x3F}, 0x0100, 0, 0, 0x0045},
    {"ADD HL,BC half carry keeps S Z P/V", {0x09}, 0x00FF, 0x0001, 0x0FFF, 0x00FC, 0x1000},
    {"ADD HL,BC carry", {0x09}, 0x0000, 0x0001, 0xFFFF, 0x0011, 0x0000},
    {"ADC HL,BC overflow", {0xED, 0x4A}, 0x0001, 0x0000, 0x7FFF, 0x0094, 0x8000},
    {"ADC HL,BC zero", {0xED, 0x4A}, 0x0000, 0x0001, 0xFFFF, 0x0051, 0x0000},
    {"SBC HL,BC overflow", {0xED, 0x42}, 0x0000, 0x0001, 0x8000, 0x0016, 0x7FFF},
    {"SBC HL,BC zero", {0xED, 0x42}, 0x0000, 0x1234, 0x1234, 0x0042, 0x0000},
    {"SBC HL,BC borrow", {0xED, 0x42}, 0x0001, 0x0000, 0x0000, 0x0093, 0xFFFF},
};

TEST(Flags, SingleInstructions) {
  for (const FlagCase& c : flagCases) {
    FlatMachine m;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[i] = static_cast<uint8_t>(c.code[i]);
    m.ram[c.code.size()] = 0x76;
    z80.af.word = c.af;
    z80.bc.word = c.bc;
    z80.hl.word = c.hl;
    m.Run();
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", z80.af.word);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", c.expectAf);
    EXPECT_STREQ(buffer, expected) << c.name;
    if (c.expectHl >= 0) {
      EXPECT_EQ(z80.hl.word, c.expectHl) << c.name;
    }
    if (c.expectB >= 0) {
      EXPECT_EQ(z80.bc.high, c.expectB) << c.name;
    }
  }
}

TEST(Flags, InputFromPortCSetsParityAndKeepsCarry) {
  FlatMachine m;
  m.Load(0, {0xED, 0x50, 0xED, 0x70, 0x76});  // IN D,(C); IN (C)
  FlatMachine::portValues[0x34] = 0x00;
  z80.bc.word = 0x1234;  // B is not part of the port number
  z80.af.word = 0x0001;
  z80.de.word = 0xFFFF;
  m.Run();
  EXPECT_EQ(z80.de.high, 0x00);
  EXPECT_EQ(z80.af.low, 0x45);
}

TEST(Flags, LoadAFromIAndRCopyIff2) {
  FlatMachine m;
  m.Load(0, {0xED, 0x57, 0x76});
  z80.regI = 0x80;
  z80.interruptState = Iff2Bit;
  z80.af.word = 0x0001;
  m.Run();
  EXPECT_EQ(z80.af.word, 0x8085);
}

TEST(Flags, LoadAFromRTwiceGivesDifferentValues) {
  FlatMachine m;
  m.Load(0, {0xED, 0x5F, 0x47, 0xED, 0x5F, 0x76});  // LD A,R; LD B,A; LD A,R
  m.Run();
  EXPECT_NE(z80.af.high, z80.bc.high);
  // R counts the reads; A is R less the budget left after each LD A,R.
  EXPECT_EQ(z80.regR, 2);
  EXPECT_EQ(z80.bc.high, static_cast<uint8_t>(1 - (1000000 - 9)));
  EXPECT_EQ(z80.af.high, static_cast<uint8_t>(2 - (1000000 - 9 - 4 - 9)));
}

TEST(Flags, RotateDigits) {
  FlatMachine m;
  m.Load(0, {0xED, 0x67, 0x76});  // RRD
  m.ram[0x4000] = 0x56;
  z80.hl.word = 0x4000;
  z80.af.word = 0x1201;
  m.Run();
  EXPECT_EQ(m.ram[0x4000], 0x25);
  EXPECT_EQ(z80.af.word, 0x1601);  // 0x16 has odd parity
}

}  // namespace
