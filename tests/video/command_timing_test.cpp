// The command engine's budget: units per step, pauses, debts carried from
// line to line, and commands that resume exactly where they paused.
#include <gtest/gtest.h>

#include <vector>

#include "command_fixture.h"

namespace {

using CommandTiming = CommandTest;

constexpr uint8_t DisplayOn = 0x40;   // R#1
constexpr uint8_t SpritesOff = 0x02;  // R#8
constexpr uint8_t Pal = 0x02;         // R#9

TEST_F(CommandTiming, LmmvAtDisplayOnNtscDrawsElevenThenTenPixels) {
  SetMode(8);
  vdp.registers[1] |= DisplayOn;
  Idle(12500);
  Load({{36, 0}, {38, 0}, {40, 256}, {42, 4}, {44, 1}});
  Start(CmdLmmv);
  EXPECT_EQ(NonZeroBytes(), 11);
  EXPECT_EQ(commandState.budget, -1120);
  CommandTick();
  EXPECT_EQ(NonZeroBytes(), 21);
  EXPECT_EQ(commandState.budget, -1105);
  EXPECT_TRUE(Executing());
}

TEST_F(CommandTiming, LmmmChargesThePausedStepAgainWhenItResumes) {
  SetMode(8);
  vdp.registers[1] |= DisplayOn;
  for (int x = 0; x < 256; ++x) vram[x] = 1;
  Idle(12500);
  Load({{32, 0}, {34, 0}, {36, 0}, {38, 10}, {40, 256}, {42, 1}});
  Start(CmdLmmm);
  EXPECT_EQ(NonZeroBytes() - 256, 7);
  EXPECT_EQ(commandState.budget, -292);
  CommandTick();
  EXPECT_EQ(NonZeroBytes() - 256, 14);
  EXPECT_EQ(commandState.budget, -584);
}

TEST_F(CommandTiming, StepCostFollowsFamilyAndDisplaySpriteAndPalBits) {
  // A start from a budget of 1 does one charge: the looping commands pause
  // before their first step, the transfers do their first step.
  const struct {
    int command;
    uint8_t r1, r8, r9;
    int32_t cost;
  } cases[] = {
      {CmdLmmv, 0, 0, 0, 873},
      {CmdLmmv, DisplayOn, 0, 0, 1135},
      {CmdLmmv, 0, SpritesOff, 0, 873},
      {CmdLmmv, DisplayOn, SpritesOff, 0, 1056},
      {CmdLmmv, 0, 0, Pal, 732},
      {CmdLmmv, DisplayOn, SpritesOff, Pal, 854},
      {CmdHmmv, DisplayOn, 0, 0, 549},
      {CmdHmmc, DisplayOn, 0, Pal, 439},
      {CmdYmmm, DisplayOn, 0, 0, 952},
      {CmdHmmm, DisplayOn, 0, 0, 1111},
      {CmdLmcm, 0, SpritesOff, Pal, 732},
      {CmdLmmc, DisplayOn, SpritesOff, 0, 1056},
      {CmdLmmm, DisplayOn, 0, Pal, 1257},
      {CmdLine, DisplayOn, 0, 0, 1259},
      {CmdSrch, DisplayOn, SpritesOff, Pal, 684},
  };
  for (const auto& c : cases) {
    SetUp();
    SetMode(5);
    vdp.registers[1] = 0x10 | c.r1;
    vdp.registers[8] = c.r8;
    vdp.registers[9] = c.r9;
    Idle(1);
    Load({{40, 8}, {42, 8}, {44, 1}});
    Start(c.command);
    EXPECT_EQ(commandState.budget, 1 - c.cost)
        << "command " << c.command << " R#1 " << int(c.r1) << " R#8 " << int(c.r8) << " R#9 " << int(c.r9);
  }
}

TEST_F(CommandTiming, CostChangesAtOnceWhenTheDisplayIsSwitched) {
  SetMode(8);
  Idle(1);
  Load({{36, 0}, {38, 0}, {40, 256}, {42, 4}, {44, 1}});
  Start(CmdLmmv);
  EXPECT_EQ(commandState.budget, 1 - 873);
  vdp.registers[1] |= DisplayOn;
  CommandTick();  // 11628 units at 1135: ten pixels
  EXPECT_EQ(NonZeroBytes(), 10);
  EXPECT_EQ(commandState.budget, 11628 - 11 * 1135);
}

TEST_F(CommandTiming, TickRefillsToOneLineAndCarriesADebt) {
  const struct {
    int32_t before, after;
  } cases[] = {{1, 12500}, {12500, 12500}, {0, 12500}, {-100, 12400}, {-20000, -7500}};
  for (const auto& c : cases) {
    Idle(c.before);
    CommandTick();
    EXPECT_EQ(commandState.budget, c.after) << c.before;
  }
}

// Runs a command to its end from a budget of `start`, one tick per line.
int RunToEnd(int command, int32_t start) {
  commandState.budget = start;
  VdpWriteRegister(46, static_cast<uint8_t>(command << 4));
  int lines = 0;
  while ((vdp.status[2] & StatusCE) && lines < 100000) {
    CommandTick();
    ++lines;
  }
  return lines;
}

TEST_F(CommandTiming, ACommandRunInPiecesDrawsWhatItDrawsAtOnce) {
  const struct {
    int command, mode;
    std::vector<RegisterValue> regs;
  } cases[] = {
      {CmdLmmv, 5, {{36, 3}, {38, 2}, {40, 70}, {42, 5}, {44, 9}}},
      {CmdHmmv, 6, {{36, 500}, {38, 2}, {40, 40}, {42, 5}, {44, 0x5A}, {45, 0x0C}}},
      {CmdLmmm, 7, {{32, 0}, {34, 0}, {36, 77}, {38, 40}, {40, 90}, {42, 6}}},
      {CmdHmmm, 8, {{32, 3}, {34, 1}, {36, 30}, {38, 60}, {40, 70}, {42, 6}, {45, 0x04}}},
      {CmdYmmm, 5, {{34, 9}, {36, 20}, {38, 0}, {42, 8}}},
      {CmdLine, 8, {{36, 5}, {38, 5}, {40, 200}, {42, 77}, {44, 3}}},
      {CmdLine, 6, {{36, 100}, {38, 5}, {40, 150}, {42, 40}, {44, 1}, {45, 0x0D}}},
      {CmdSrch, 8, {{32, 0}, {34, 3}, {44, 0}}},  // finds colour 0 at x 219
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> whole;
    uint8_t wholeRegisters[64], wholeStatus[16];
    for (int32_t start : {1 << 30, 1}) {
      SetUp();
      SetMode(c.mode);
      vdp.registers[1] |= DisplayOn;
      for (uint32_t i = 0; i < 16384; ++i) vram[i] = static_cast<uint8_t>(i * 7 + i / 256);
      for (const auto& rv : c.regs) Load({rv});
      const int lines = RunToEnd(c.command, start);
      if (start != 1) {
        EXPECT_EQ(lines, 0) << "command " << c.command;
        whole = vram;
        std::copy(vdp.registers, vdp.registers + 64, wholeRegisters);
        std::copy(vdp.status, vdp.status + 16, wholeStatus);
        continue;
      }
      EXPECT_GT(lines, 0) << "command " << c.command;
      EXPECT_TRUE(vram == whole) << "command " << c.command;
      for (int r = 32; r < 47; ++r)
        EXPECT_EQ(vdp.registers[r], wholeRegisters[r]) << "command " << c.command << " R#" << r;
      for (int n : {2, 7, 8, 9}) EXPECT_EQ(vdp.status[n], wholeStatus[n]) << "command " << c.command << " S#" << n;
    }
  }
}

}  // namespace
