// Block transfers, compares and block I/O, with pause and resume across
// slice ends; the trap, re-prefixing and undefined ED opcodes.
#include <gtest/gtest.h>

#include <string>

#include "cpu_harness.h"

namespace {

TEST(Block, LdirWithCountZeroCopies65536BytesOverManySlices) {
  FlatMachine m;
  m.Load(0x100, {0xED, 0xB0, 0x76});
  z80.pc.word = 0x100;
  z80.hl.word = 0x2000;
  z80.de.word = 0x2000;  // onto itself, so the program survives
  z80.bc.word = 0;
  m.sliceLength = 1000;
  m.Run(1000);
  EXPECT_EQ(z80.bc.word, 0);
  EXPECT_EQ(z80.hl.word, 0x2000);
  EXPECT_EQ(z80.de.word, 0x2000);
  EXPECT_EQ(z80.af.low & FlagPV, 0);
  // 65535 iterations of 21 and a last one of 16, then the HALT's slice end.
  EXPECT_EQ(FlatMachine::sliceEnds, (65535 * 21 + 16) / 1000 + 1);
}

TEST(Block, PausedLdirTakesInterruptsWithItsOwnAddress) {
  FlatMachine m;
  m.Load(0x100, {0xED, 0xB0, 0xF3, 0x76});  // LDIR; DI; HALT
  m.Load(0x38, {0xFB, 0xC9});               // EI; RET
  for (int i = 0; i < 100; ++i) m.ram[0x4000 + i] = static_cast<uint8_t>(i + 1);
  z80.pc.word = 0x100;
  z80.hl.word = 0x4000;
  z80.de.word = 0x5000;
  z80.bc.word = 100;
  z80.interruptState = Iff1Bit | Iff2Bit | InterruptMode1Bit;
  z80.clearPendingOnAccept = 1;  // one interrupt per slice end
  m.sliceLength = 100;
  m.raiseFrom = 1;
  m.Run(100);
  EXPECT_EQ(FlatMachine::ram[0xEFFE] | FlatMachine::ram[0xEFFF] << 8, 0x100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(m.ram[0x5000 + i], i + 1) << i;
  EXPECT_GT(FlatMachine::sliceEnds, 10);
}

// Every repeating form with a count of 3 and a budget for two iterations:
// it pauses on its own address with the paused flags, then resumes and ends.
TEST(Block, RepeatingFormsPauseAndResume) {
  const struct {
    const char* name;
    int opcode;
    uint16_t hl;
    uint8_t pausedF, finishedF;
  } cases[] = {
      {"LDIR", 0xB0, 0x4000, 0x04, 0x00},
      {"LDDR", 0xB8, 0x4002, 0x04, 0x00},
      {"CPIR", 0xB1, 0x4000, 0x16, 0x12},  // 01 minus FF borrows from bit 4
      {"CPDR", 0xB9, 0x4002, 0x16, 0x12},
      {"INIR", 0xB2, 0x4000, 0x02, 0x42},
      {"INDR", 0xBA, 0x4002, 0x02, 0x42},
      {"OTIR", 0xB3, 0x40FF, 0x13, 0x53},  // FF plus the new L passes 255 from the second byte
      {"OTDR", 0xBB, 0x4002, 0x02, 0x53},
  };
  for (const auto& c : cases) {
    const bool io = (c.opcode & 2) != 0;
    FlatMachine m;
    m.Load(0x100, {0xED, c.opcode, 0x76});
    for (int i = -2; i < 3; ++i) m.ram[c.hl + i] = 0xFF;
    z80.pc.word = 0x100;
    z80.hl.word = c.hl;
    z80.de.word = 0x5002;
    z80.bc.word = io ? 0x0310 : 0x0003;
    z80.af.word = 0x0000;
    if (c.opcode == 0xB1 || c.opcode == 0xB9) {
      z80.af.high = 0x01;  // never equal to the FF bytes compared
      z80.af.low = 0x00;
    }
    m.quitAfterSlices = 1;
    m.Run(30);
    EXPECT_EQ(FlatMachine::cyclesAtSliceEnd.at(0), 30 - 2 * 21) << c.name;
    EXPECT_EQ(z80.pc.word, 0x100) << c.name;
    EXPECT_EQ(io ? z80.bc.high : z80.bc.word, 1) << c.name;
    EXPECT_EQ(z80.af.low, c.pausedF) << c.name;

    m.quitAfterSlices = 0;
    m.Run();
    EXPECT_EQ(z80.pc.word, 0x102) << c.name;
    EXPECT_EQ(io ? z80.bc.high : z80.bc.word, 0) << c.name;
    EXPECT_EQ(z80.af.low, c.finishedF) << c.name;
  }
}

TEST(Block, CpirStopsAtTheFirstMatch) {
  struct Case {
    uint16_t count;
    uint16_t expectHl, expectBc;
    uint8_t expectF;
  } cases[] = {
      {10, 0x4003, 7, FlagZ | FlagPV | FlagN | FlagC},
      {3, 0x4003, 0, FlagZ | FlagN | FlagC},  // the match is the last byte
      {2, 0x4002, 0, FlagN | FlagC},          // no match; the last compare gave 1
  };
  for (const Case& c : cases) {
    FlatMachine m;
    m.Load(0x100, {0xED, 0xB1, 0x76});
    m.Load(0x4000, {1, 2, 3, 4});
    z80.pc.word = 0x100;
    z80.hl.word = 0x4000;
    z80.bc.word = c.count;
    z80.af.word = 0x0301;
    m.Run();
    EXPECT_EQ(z80.hl.word, c.expectHl) << c.count;
    EXPECT_EQ(z80.bc.word, c.expectBc) << c.count;
    EXPECT_EQ(z80.af.low, c.expectF) << c.count;
  }
}

TEST(Block, OtirLastBytePlusLSetsHalfAndCarry) {
  FlatMachine m;
  m.Load(0x100, {0xED, 0xB3, 0x76});
  m.Load(0x40F0, {0x10, 0x20});
  z80.pc.word = 0x100;
  z80.hl.word = 0x40F0;
  z80.bc.word = 0x0298;
  m.Run();
  ASSERT_EQ(FlatMachine::portWrites.size(), 2u);
  EXPECT_EQ(FlatMachine::portWrites[0], std::make_pair(uint8_t{0x98}, uint8_t{0x10}));
  EXPECT_EQ(FlatMachine::portWrites[1], std::make_pair(uint8_t{0x98}, uint8_t{0x20}));
  EXPECT_EQ(z80.af.low, 0x53);
  EXPECT_EQ(z80.hl.word, 0x40F2);
}

TEST(Block, SingleStepIoFlags) {
  struct Case {
    const char* name;
    int opcode;
    uint16_t hl, bc;
    uint8_t memory;
    uint8_t expectF;
  } cases[] = {
      {"INI leaves B nonzero", 0xA2, 0x4000, 0x0210, 0, 0x02},
      {"INI to zero", 0xA2, 0x4000, 0x0110, 0, 0x42},
      {"OUTI with no carry", 0xA3, 0x4000, 0x0210, 0x10, 0x02},
      {"OUTD with value plus L above 255", 0xAB, 0x40FF, 0x0110, 0x20, 0x53},
      {"INIR finished", 0xB2, 0x4000, 0x0310, 0, 0x42},
      {"INDR finished", 0xBA, 0x4010, 0x0310, 0, 0x42},
  };
  for (const Case& c : cases) {
    FlatMachine m;
    m.Load(0x100, {0xED, c.opcode, 0x76});
    m.ram[c.hl] = c.memory;
    FlatMachine::portValues[0x10] = 0x77;
    z80.pc.word = 0x100;
    z80.hl.word = c.hl;
    z80.bc.word = c.bc;
    z80.af.word = 0x00FF;
    m.Run();
    EXPECT_EQ(z80.af.low, c.expectF) << c.name;
    if (c.opcode == 0xB2) {
      EXPECT_EQ(m.ram[0x4002], 0x77);
      EXPECT_EQ(z80.hl.word, 0x4003);
    }
  }
}

TEST(Block, LddAndLdiFlags) {
  FlatMachine m;
  m.Load(0x100, {0xED, 0xA8, 0x76});
  m.ram[0x4000] = 0x99;
  z80.pc.word = 0x100;
  z80.hl.word = 0x4000;
  z80.de.word = 0x5000;
  z80.bc.word = 2;
  z80.af.word = 0x00FF;
  m.Run();
  EXPECT_EQ(m.ram[0x5000], 0x99);
  EXPECT_EQ(z80.hl.word, 0x3FFF);
  EXPECT_EQ(z80.de.word, 0x4FFF);
  EXPECT_EQ(z80.af.low, 0xED);  // H and N cleared, P/V for BC = 1
}

TEST(Prefix, TrapSeesPcAfterItsTwoBytes) {
  FlatMachine m;
  m.Load(0x100, {0xED, 0xFE, 0x76});
  z80.pc.word = 0x100;
  m.Run();
  EXPECT_EQ(FlatMachine::traps, 1);
  EXPECT_EQ(FlatMachine::trapPc, 0x102);
}

TEST(Prefix, EdEdRunsTheNextEdInstruction) {
  FlatMachine m;
  m.Load(0x100, {0xED, 0xED, 0xB0, 0x76});
  m.Load(0x4000, {0xAA, 0xBB});
  z80.pc.word = 0x100;
  z80.hl.word = 0x4000;
  z80.de.word = 0x5000;
  z80.bc.word = 2;
  m.Run();
  EXPECT_EQ(m.ram[0x5000], 0xAA);
  EXPECT_EQ(m.ram[0x5001], 0xBB);
  EXPECT_EQ(z80.bc.word, 0);
}

struct BadOpcodeCase {
  std::initializer_list<int> code;
  uint16_t resumeAt;  // address of the next instruction
  const char* message;
};

TEST(Prefix, UndefinedOpcodesAreReportedOnlyWhenAsked) {
  const BadOpcodeCase cases[] = {
      {{0xED, 0x77}, 0x102, "[Z80 AB] Unrecognized instruction: ED 77 at PC=0100\n"},
      {{0xED, 0x71}, 0x102, "[Z80 AB] Unrecognized instruction: ED 71 at PC=0100\n"},
      {{0xDD, 0xED}, 0x102, "[Z80 AB] Unrecognized instruction: DD ED at PC=0100\n"},
      {{0xFD, 0xED}, 0x102, "Unrecognized instruction: FD ED at PC=0100\n"},
      {{0xDD, 0xCB, 0x05, 0x00}, 0x104, "[Z80 AB] Unrecognized instruction: DD CB 05 00 at PC=0100\n"},
      {{0xFD, 0xCB, 0xFF, 0x87}, 0x104, "[Z80 AB] Unrecognized instruction: FD CB FF 87 at PC=0100\n"},
  };
  for (int report : {0, 1}) {
    for (const BadOpcodeCase& c : cases) {
      FlatMachine m;
      m.Load(0x100, c.code);
      m.ram[c.resumeAt] = 0x3C;  // INC A: proves where execution went on
      m.ram[c.resumeAt + 1] = 0x76;
      z80.pc.word = 0x100;
      z80.reportBadOpcodes = static_cast<uint8_t>(report);
      z80.instanceTag = 0xAB;
      z80.af.word = 0x0000;
      z80.ix.word = 0x4000;
      m.ram[0x4005] = 0x5A;
      testing::internal::CaptureStdout();
      m.Run();
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out, report ? c.message : "") << c.message;
      EXPECT_EQ(z80.af.high, 1) << c.message;
      EXPECT_EQ(m.ram[0x4005], 0x5A) << c.message;
    }
  }
}

}  // namespace
