// The command engine's commands: what they draw, copy, find and read, the
// registers they write back, and the modes they refuse.
#include <gtest/gtest.h>

#include <vector>

#include "command_fixture.h"

namespace {

using Bytes = std::vector<std::pair<uint32_t, uint8_t>>;
using Registers = std::vector<RegisterValue>;

using CommandDraw = CommandTest;

struct DrawCase {
  const char* name;
  int mode;
  Registers regs;  // loaded before the start; 32-42 even are pairs
  int command, logicOp;
  Bytes before;         // VRAM bytes set before the start
  Bytes after;          // the bytes that change; every other byte must not
  Registers regsAfter;  // written-back registers (pairs as for regs)
  Registers statusAfter;
};

// Reads back a register the way the cases name them.
int RegisterAfter(int reg) {
  if (reg >= 32 && reg <= 42 && reg % 2 == 0) return vdp.registers[reg] + 256 * vdp.registers[reg + 1];
  return vdp.registers[reg];
}

TEST_F(CommandDraw, CommandsChangeExactlyTheirBytesAndWriteBackTheirRegisters) {
  // clang-format off
  const DrawCase cases[] = {
      {"LMMV fills two rows, colour masked to the mode", 5,
       {{36, 10}, {38, 20}, {40, 4}, {42, 2}, {44, 0x35}}, CmdLmmv, 0, {},
       {{2565, 0x55}, {2566, 0x55}, {2693, 0x55}, {2694, 0x55}},
       {{38, 22}, {42, 0}, {44, 5}}, {{7, 5}}},
      {"LMMV from beyond the right edge draws one pixel per row at x AND 255", 5,
       {{36, 300}, {38, 0}, {40, 4}, {42, 2}, {44, 7}}, CmdLmmv, 0, {},
       {{22, 0x70}, {150, 0x70}}, {{38, 2}, {42, 0}}, {}},
      {"HMMV fills NX / 2 whole bytes", 5,
       {{36, 0}, {38, 0}, {40, 5}, {42, 1}, {44, 0xAB}}, CmdHmmv, 0, {},
       {{0, 0xAB}, {1, 0xAB}}, {{38, 1}, {42, 0}, {44, 0xAB}}, {}},
      {"TSET with colour 0 leaves VRAM alone", 8,
       {{36, 0}, {38, 0}, {40, 2}, {42, 1}, {44, 0}}, CmdLmmv, 8, {{0, 0x11}, {1, 0x22}},
       {}, {{38, 1}, {42, 0}}, {}},
      {"SET with colour 0 clears the pixels", 8,
       {{36, 0}, {38, 0}, {40, 2}, {42, 1}, {44, 0}}, CmdLmmv, 0, {{0, 0x11}, {1, 0x22}},
       {{0, 0}, {1, 0}}, {{38, 1}, {42, 0}}, {}},
      {"LMMV leftwards stops at x 0 and goes on with the next row", 5,
       {{36, 2}, {38, 0}, {40, 10}, {42, 2}, {44, 3}, {45, 0x04}}, CmdLmmv, 0, {},
       {{0, 0x33}, {1, 0x30}, {128, 0x33}, {129, 0x30}}, {{38, 2}, {42, 0}}, {}},
      {"LMMV upwards ends after line 0 with the rows left", 8,
       {{36, 0}, {38, 1}, {40, 1}, {42, 5}, {44, 9}, {45, 0x08}}, CmdLmmv, 0, {},
       {{256, 9}, {0, 9}}, {{38, 0x3FF}, {42, 3}}, {}},
      {"LMMM copies pixels, TSET skipping colour 0 of the source", 7,
       {{32, 1}, {34, 0}, {36, 101}, {38, 5}, {40, 3}, {42, 1}}, CmdLmmm, 8,
       {{0, 0x10}, {1, 0x34}, {1330, 0x77}, {1331, 0x77}},
       {{1331, 0x34}}, {{34, 1}, {38, 6}, {42, 0}}, {}},
      {"HMMM copies NX / 4 bytes", 6,
       {{32, 0}, {34, 0}, {36, 8}, {38, 3}, {40, 8}, {42, 1}}, CmdHmmm, 0,
       {{0, 0xE4}, {1, 0x1B}, {2, 0x99}},
       {{386, 0xE4}, {387, 0x1B}}, {{34, 1}, {38, 4}, {42, 0}}, {}},
      {"YMMM copies from DX to the right edge whatever NX says", 8,
       {{34, 0}, {36, 250}, {38, 10}, {40, 3}, {42, 1}}, CmdYmmm, 0,
       {{249, 9}, {250, 1}, {251, 2}, {252, 3}, {253, 4}, {254, 5}, {255, 6}},
       {{2810, 1}, {2811, 2}, {2812, 3}, {2813, 4}, {2814, 5}, {2815, 6}},
       {{34, 1}, {38, 11}, {42, 0}}, {}},
      {"HMMM upwards stops when the source leaves line 0", 8,
       {{32, 0}, {34, 0}, {36, 0}, {38, 100}, {40, 2}, {42, 5}, {45, 0x08}}, CmdHmmm, 0,
       {{0, 0x5A}, {1, 0xA5}}, {{25600, 0x5A}, {25601, 0xA5}},
       {{34, 0x3FF}, {38, 98}, {42, 4}}, {}},
      {"SRCH to the right edge without a match", 8,
       {{32, 250}, {34, 3}, {44, 7}}, CmdSrch, 0, {}, {}, {},
       {{8, 0x00}, {9, 0xFF}}},
      {"SRCH stops on the first equal pixel", 8,
       {{32, 250}, {34, 3}, {44, 7}}, CmdSrch, 0, {{3 * 256 + 253, 7}, {3 * 256 + 254, 7}}, {},
       {}, {{8, 253}, {9, 0xFE}}},
      {"SRCH with EQ leftwards stops on the first different pixel", 6,
       {{32, 10}, {34, 0}, {44, 0xFE}, {45, 0x06}}, CmdSrch, 0, {{2, 0x2A}, {1, 0xAA}}, {},
       {{44, 2}}, {{8, 8}, {9, 0xFE}}},
      {"LINE with NX 0 sets one pixel", 8,
       {{36, 20}, {38, 30}, {40, 0}, {42, 0}, {44, 0x80}}, CmdLine, 0, {},
       {{30 * 256 + 20, 0x80}}, {{38, 31}, {40, 0}, {42, 0}}, {}},
      {"LINE along x steps down by the error term", 8,
       {{36, 10}, {38, 10}, {40, 4}, {42, 2}, {44, 0xFF}}, CmdLine, 0, {},
       {{2570, 0xFF}, {2827, 0xFF}, {2828, 0xFF}, {3085, 0xFF}, {3086, 0xFF}},
       {{36, 10}, {38, 13}, {40, 4}, {42, 2}}, {}},
      {"LINE along y leftwards", 5,
       {{36, 5}, {38, 0}, {40, 3}, {42, 1}, {44, 0xC}, {45, 0x05}}, CmdLine, 0, {},
       {{2, 0x0C}, {130, 0x0C}, {258, 0xC0}, {386, 0xC0}}, {{38, 4}}, {}},
      {"LINE stops at the right edge", 8,
       {{36, 254}, {38, 0}, {40, 10}, {42, 0}, {44, 3}}, CmdLine, 0, {},
       {{254, 3}, {255, 3}}, {{38, 0}}, {}},
      {"PSET with NOT sets one 2-bit pixel", 6,
       {{36, 1}, {38, 0}, {44, 1}}, CmdPset, 4, {{0, 0xFF}}, {{0, 0xEF}}, {}, {}},
      {"POINT reads a pixel into S#7 and R#44", 7,
       {{32, 7}, {34, 5}, {44, 0xFF}}, CmdPoint, 0, {{5 * 256 + 3, 0x9C}}, {},
       {{44, 0x0C}}, {{7, 0x0C}}},
  };
  // clang-format on
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetMode(c.mode);
    for (const auto& [offset, value] : c.before) vram[offset] = value;
    std::vector<uint8_t> expected = vram;
    for (const auto& [offset, value] : c.after) expected[offset] = value;
    for (const auto& [reg, value] : c.regs) Load({{reg, value}});
    Start(c.command, c.logicOp);

    EXPECT_FALSE(Executing());
    int wrong = 0;
    for (size_t i = 0; i < vram.size() && wrong < 4; ++i)
      if (vram[i] != expected[i]) {
        ++wrong;
        ADD_FAILURE() << "VRAM " << i << " is " << int(vram[i]) << ", expected " << int(expected[i]);
      }
    for (const auto& [reg, value] : c.regsAfter) EXPECT_EQ(RegisterAfter(reg), value) << "R#" << reg;
    for (const auto& [n, value] : c.statusAfter) EXPECT_EQ(vdp.status[n], value) << "S#" << n;
  }
}

TEST_F(CommandDraw, SrchReportsFoundInBd) {
  SetMode(8);
  Load({{32, 0}, {34, 0}, {44, 0}});
  Start(CmdSrch);
  EXPECT_TRUE(vdp.status[2] & StatusBD);
  Load({{44, 1}});
  Start(CmdSrch);
  EXPECT_FALSE(vdp.status[2] & StatusBD);
  EXPECT_EQ(vdp.status[8], 0x00);
  EXPECT_EQ(vdp.status[9], 0xFF);
}

TEST_F(CommandDraw, LogicalOperationsOnOnePixel) {
  // Byte 0xA6 holds pixel 0 = 0xA and pixel 1 = 0x6 (mode 5); PSET pixel 1.
  const struct {
    int op;
    uint8_t colour, mode5, mode8;  // results in mode 5 (pixel 1) and mode 8 (the byte)
  } cases[] = {
      {0, 0xC, 0xAC, 0x0C},  {1, 0xC, 0xA4, 0x04}, {2, 0xC, 0xAE, 0xAE},  {3, 0xC, 0xAA, 0xAA},  {4, 0xC, 0xA3, 0xF3},
      {5, 0xC, 0xA6, 0xA6},  {7, 0xC, 0xA6, 0xA6}, {8, 0xC, 0xAC, 0x0C},  {9, 0x0, 0xA6, 0xA6},  {1, 0x0, 0xA0, 0x00},
      {12, 0x0, 0xA6, 0xA6}, {4, 0x0, 0xAF, 0xFF}, {11, 0x3, 0xA5, 0xA5}, {15, 0xC, 0xA6, 0xA6},
  };
  for (const auto& c : cases) {
    for (int mode : {5, 8}) {
      SetUp();
      SetMode(mode);
      vram[0] = 0xA6;
      Load({{36, mode == 5 ? 1 : 0}, {38, 0}, {44, c.colour}});
      Start(CmdPset, c.op);
      EXPECT_EQ(vram[0], mode == 5 ? c.mode5 : c.mode8)
          << "op " << c.op << " colour " << int(c.colour) << " mode " << mode;
    }
  }
}

TEST_F(CommandDraw, StartsOutsideTheBitmapModesAreIgnored) {
  for (int mode : {0, 4, 13}) {
    SetUp();
    SetMode(mode);
    vdp.status[2] |= StatusCE;
    Load({{36, 0}, {38, 0}, {40, 8}, {42, 8}, {44, 0x35}});
    Start(CmdHmmv);
    Start(CmdLmmv);
    Start(CmdAbrt);
    EXPECT_TRUE(Executing()) << "mode " << mode;
    EXPECT_EQ(NonZeroBytes(), 0) << "mode " << mode;
    EXPECT_EQ(vdp.registers[44], 0x35) << "mode " << mode;
    EXPECT_EQ(commandState.activeStep, nullptr);
  }
}

TEST_F(CommandDraw, CodesOneToThreeChangeNothing) {
  SetMode(5);
  Idle(1);
  Load({{36, 0}, {38, 0}, {40, 4}, {42, 4}, {44, 0x37}});
  Start(CmdLmmv);
  ASSERT_TRUE(Executing());
  Load({{44, 0xF7}});
  for (int code = 1; code <= 3; ++code) Start(code);
  EXPECT_TRUE(Executing());
  EXPECT_EQ(vdp.registers[44], 0xF7);
  CommandTick();
  EXPECT_EQ(vram[0], 0x77);  // the LMMV goes on with its own colour
}

TEST_F(CommandDraw, AbrtPointAndPsetStopARunningCommand) {
  for (int stopper : {int(CmdAbrt), int(CmdPoint), int(CmdPset)}) {
    SetUp();
    SetMode(8);
    Idle(1);
    Load({{36, 0}, {38, 0}, {40, 4}, {42, 4}, {44, 1}});
    Start(CmdLmmv);
    ASSERT_TRUE(Executing());
    Load({{36, 100}});
    Start(stopper);
    EXPECT_FALSE(Executing());
    CommandTick();
    EXPECT_EQ(vram[0], 0) << "code " << stopper;
  }
}

TEST_F(CommandDraw, LeavingTheBitmapModesEndsTheCommandWithoutDrawing) {
  SetMode(5);
  Idle(1);
  Load({{36, 0}, {38, 0}, {40, 4}, {42, 4}, {44, 1}});
  Start(CmdLmmv);
  ASSERT_TRUE(Executing());
  SetMode(4);
  CommandTick();
  EXPECT_FALSE(Executing());
  EXPECT_EQ(commandState.activeStep, nullptr);
  SetMode(5);
  CommandTick();
  EXPECT_EQ(NonZeroBytes(), 0);
}

TEST_F(CommandDraw, CoordinatesBeyondASmallVramWrapInsideIt) {
  // 32 KB of VRAM; mode 5 lines reach 1023 x 128 bytes.
  SetUpVdp(ModelMsx2, 2);
  Idle(1 << 30);
  SetMode(5);
  Load({{36, 0}, {38, 1000}, {40, 256}, {42, 24}, {44, 0xFF}});
  Start(CmdHmmv);
  EXPECT_FALSE(Executing());
  for (const uint32_t offset : {(1000u * 128) & 0x7FFF, (1023u * 128 + 127) & 0x7FFF})
    EXPECT_EQ(vram[offset], 0xFF) << offset;
  Load({{32, 0}, {34, 1000}, {36, 0}, {38, 1023}, {40, 256}, {42, 24}});
  Start(CmdLmmm);
  Load({{32, 255}, {34, 1023}});
  Start(CmdPoint);
  EXPECT_EQ(vdp.status[7], 0x0F);
}

}  // namespace
