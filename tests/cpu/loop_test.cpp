// The execution loop: slices, the EI window, DI, HALT and interrupts.
#include <gtest/gtest.h>

#include "cpu_harness.h"

namespace {

uint16_t StackTop() {
  return static_cast<uint16_t>(FlatMachine::ram[z80.sp.word] | FlatMachine::ram[z80.sp.word + 1] << 8);
}

TEST(Loop, EiThenDiCostsEightAndOpensNoWindow) {
  FlatMachine m;
  m.Load(0, {0xFB, 0xF3, 0x00, 0x00});
  m.quitAfterSlices = 1;
  z80.pendingInterrupt = RequestMaskable;
  EXPECT_EQ(m.Run(12), 3);  // 12 - 4 - 4 - 4: the slice ends after the NOP
  EXPECT_EQ(FlatMachine::cyclesAtSliceEnd.at(0), 0);
  EXPECT_EQ(z80.interruptState & (Iff1Bit | Iff2Bit | EiPendingBit), 0);
}

TEST(Loop, EiWithInterruptsEnabledLeavesTheBudget) {
  FlatMachine m;
  m.Load(0, {0xFB, 0x00, 0x00, 0x00, 0x00});
  m.quitAfterSlices = 1;
  z80.interruptState = Iff1Bit | Iff2Bit;
  EXPECT_EQ(m.Run(13), 4);
  EXPECT_EQ(FlatMachine::cyclesAtSliceEnd.at(0), -3);
}

TEST(Loop, PendingInterruptTakenOneInstructionAfterEi) {
  FlatMachine m;
  m.Load(0, {0xED, 0x56, 0xFB, 0x00, 0x00, 0x00});  // IM 1; EI; NOP
  m.ram[0x38] = 0x76;
  z80.pendingInterrupt = RequestMaskable;
  EXPECT_EQ(m.Run(1000), 0x38);
  EXPECT_EQ(FlatMachine::sliceEnds, 1);  // only the HALT's slice end
  EXPECT_EQ(StackTop(), 4);
  EXPECT_EQ(z80.interruptState & (Iff1Bit | Iff2Bit), 0);
}

TEST(Loop, EiThenHaltEndsTheSliceAtOnce) {
  FlatMachine m;
  m.Load(0, {0xFB, 0x76});
  m.quitAfterSlices = 1;
  EXPECT_EQ(m.Run(100), 1);
  // The HALT drops the budget EI put aside: the handler sees 0 + 0 - 1.
  EXPECT_EQ(FlatMachine::cyclesAtSliceEnd.at(0), -1);
  EXPECT_EQ(z80.interruptState & (Iff1Bit | EiPendingBit | HaltedBit), Iff1Bit | HaltedBit);
}

TEST(Loop, HaltWithInterruptsOffRunsOncePerSlice) {
  FlatMachine m;
  m.Load(0, {0x76});
  m.quitOnHalt = false;
  m.quitAfterSlices = 5;
  m.sliceLength = 100;
  EXPECT_EQ(m.Run(100), 0);
  EXPECT_EQ(FlatMachine::sliceEnds, 5);
  EXPECT_TRUE(z80.interruptState & HaltedBit);
}

TEST(Loop, InterruptDuringHaltReturnsAfterTheHalt) {
  for (int prefix : {0, 0xDD}) {
    FlatMachine m;
    if (prefix)
      m.Load(0x100, {prefix, 0x76});
    else
      m.Load(0x100, {0x76});
    m.ram[0x38] = 0x76;
    z80.pc.word = 0x100;
    z80.interruptState = Iff1Bit | Iff2Bit | InterruptMode1Bit;
    m.quitOnHalt = false;
    m.raiseFrom = 1;
    m.quitAfterSlices = 3;
    EXPECT_EQ(m.Run(100), 0x38);
    EXPECT_EQ(StackTop(), prefix ? 0x102 : 0x101);
  }
}

struct VectorCase {
  const char* name;
  int mode;
  uint16_t request;
  uint16_t target;
};

TEST(Loop, InterruptModes) {
  const VectorCase cases[] = {
      {"mode 0 RST 38h", 0, 0x00FF, 0x0038},
      {"mode 0 RST 10h", 0, 0x00D7, 0x0010},
      {"mode 0 non-RST request keeps pc", 0, 0x0000, 0x0004},
      {"mode 1", 1, 0x0000, 0x0038},
      {"mode 2 vector from I and the request", 2, 0x00FF, 0x5634},
  };
  const int modeOpcode[] = {0x46, 0x56, 0x5E};
  for (const VectorCase& c : cases) {
    FlatMachine m;
    m.Load(0, {0xED, modeOpcode[c.mode], 0xFB, 0x00, 0x76});
    m.ram[c.target] = 0x76;
    m.ram[0x12FF] = 0x34;
    m.ram[0x1300] = 0x56;
    z80.regI = 0x12;
    z80.pendingInterrupt = c.request;
    EXPECT_EQ(m.Run(1000), c.target) << c.name;
    EXPECT_EQ(StackTop(), 4) << c.name;
  }
}

TEST(Loop, RequestWaitsUntilInterruptsAreEnabled) {
  FlatMachine m;
  m.Load(0, {0x00, 0x00, 0x00, 0x00, 0xFB, 0x00, 0x76});
  m.ram[0x38] = 0x76;
  z80.interruptState = InterruptMode1Bit;
  z80.pendingInterrupt = RequestMaskable;
  m.sliceLength = 8;
  EXPECT_EQ(m.Run(8), 0x38);
  EXPECT_EQ(StackTop(), 6);
  EXPECT_EQ(FlatMachine::sliceEnds, 4);  // two with the request refused
}

TEST(Loop, AcceptanceClearsTheRequestOnlyWhenAsked) {
  for (int clear : {0, 1}) {
    FlatMachine m;
    m.Load(0, {0xFB, 0x00, 0x76});
    m.ram[0x38] = 0x76;
    z80.interruptState = InterruptMode1Bit;
    z80.clearPendingOnAccept = static_cast<uint8_t>(clear);
    z80.pendingInterrupt = RequestMaskable;
    m.Run(1000);
    EXPECT_EQ(z80.pendingInterrupt, clear ? RequestNone : RequestMaskable);
  }
}

TEST(Loop, ReturnsFromInterruptHandlers) {
  const struct {
    const char* name;
    int opcode;
    uint8_t before, after;
  } cases[] = {
      {"RETN copies IFF2 into IFF1", 0x45, Iff2Bit, Iff1Bit | Iff2Bit},
      {"RETN with IFF2 clear disables", 0x45, Iff1Bit, 0},
      {"RETI leaves the flip-flops", 0x4D, Iff2Bit, Iff2Bit},
  };
  for (const auto& c : cases) {
    FlatMachine m;
    m.Load(0, {0xED, c.opcode});
    m.Load(0xF000, {0x10, 0x00});
    m.ram[0x10] = 0x76;
    z80.interruptState = c.before;
    EXPECT_EQ(m.Run(), 0x10) << c.name;
    EXPECT_EQ(z80.sp.word, 0xF002) << c.name;
    EXPECT_EQ(z80.interruptState & (Iff1Bit | Iff2Bit), c.after) << c.name;
  }
}

TEST(Loop, ProgramCounterAndStackWrap) {
  FlatMachine m;
  m.ram[0xFFFF] = 0x3E;                             // LD A,42h across the top of memory
  m.Load(0, {0x42, 0x31, 0x01, 0x00, 0xC5, 0x76});  // LD SP,1; PUSH BC
  z80.pc.word = 0xFFFF;
  z80.bc.word = 0x1234;
  EXPECT_EQ(m.Run(), 5);
  EXPECT_EQ(z80.af.high, 0x42);
  EXPECT_EQ(m.ram[0x0000], 0x12);
  EXPECT_EQ(m.ram[0xFFFF], 0x34);
  EXPECT_EQ(z80.sp.word, 0xFFFF);
}

// Operands that lie past FFFFh come from 0000h, and the next opcode follows
// them there.
TEST(Loop, OperandsAcrossTheTopOfMemory) {
  struct Case {
    const char* name;
    uint16_t start;
    std::initializer_list<int> top;     // bytes from start up to FFFFh
    std::initializer_list<int> bottom;  // bytes from 0000h
    uint16_t halt;                      // where the program halts
    uint16_t bc;                        // BC at the halt
  } cases[] = {
      {"JR e with its offset at 0000h", 0xFFFF, {0x18}, {0x02}, 0x0003, 0x0100},
      {"DJNZ not taken goes on at 0001h", 0xFFFF, {0x10}, {0x05}, 0x0001, 0x0000},
      {"JP nn with its high byte at 0000h", 0xFFFE, {0xC3, 0x10}, {0x00}, 0x0010, 0x0100},
      {"LD BC,nn then the opcode at 0001h", 0xFFFE, {0x01, 0x34}, {0x12}, 0x0001, 0x1234},
      {"CALL nn returns to 0001h", 0xFFFE, {0xCD, 0x20}, {0x00}, 0x0020, 0x0100},
  };
  for (const auto& c : cases) {
    FlatMachine m;
    m.Load(c.start, c.top);
    m.Load(0, c.bottom);
    m.ram[c.halt] = 0x76;
    z80.pc.word = c.start;
    z80.bc.word = 0x0100;
    EXPECT_EQ(m.Run(), c.halt) << c.name;
    EXPECT_EQ(z80.bc.word, c.bc) << c.name;
  }
  // The call pushed the address after its operands.
  EXPECT_EQ(FlatMachine::ram[0xEFFE] | FlatMachine::ram[0xEFFF] << 8, 0x0001);
}

TEST(Loop, ResetKeepsTheSliceAndRefresh) {
  FlatMachine m;
  z80.sliceLength = 68;
  z80.regR = 0x55;
  z80.af.word = z80.ix.word = 0x1234;
  z80.interruptState = 0xFF;
  ProcessorReset(z80);
  EXPECT_EQ(z80.af.word, 0);
  EXPECT_EQ(z80.ix.word, 0);
  EXPECT_EQ(z80.sp.word, 0xF000);
  EXPECT_EQ(z80.interruptState, 0);
  EXPECT_EQ(z80.cyclesLeft, 68);
  EXPECT_EQ(z80.regR, 0x55);
  EXPECT_EQ(z80.pendingInterrupt, RequestNone);
}

// The interrupt acknowledge is an M1 cycle: an MSX waits in it too.
TEST(Loop, InterruptAcknowledgeWaitsInAnMsx) {
  for (int wait : {0, 1}) {
    processorM1Wait = wait;
    FlatMachine m;
    z80.interruptState = Iff1Bit | Iff2Bit | InterruptMode1Bit;
    z80.cyclesLeft = 100;
    ProcessorInterrupt(z80, RequestMaskable);
    EXPECT_EQ(z80.pc.word, 0x38);
    EXPECT_EQ(z80.cyclesLeft, 100 - wait);
    z80.cyclesLeft = 100;
    ProcessorInterrupt(z80, RequestMaskable);  // interrupts off now: not taken, nothing charged
    EXPECT_EQ(z80.cyclesLeft, 100);
  }
  processorM1Wait = 0;
}

}  // namespace
