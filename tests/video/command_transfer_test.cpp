// Transfers between the processor and VRAM: HMMC and LMMC driven by R#44
// writes, LMCM by S#7 reads, one step per access with TR as the handshake.
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace {

using CommandTransfer = CommandTest;

void WriteColour(uint8_t value) { VdpWriteRegister(44, value); }

TEST_F(CommandTransfer, HmmcTakesTheFirstByteFromR44AndOneBytePerWrite) {
  SetMode(5);
  Load({{36, 4}, {38, 10}, {40, 6}, {42, 2}, {44, 0x11}});
  Start(CmdHmmc);
  EXPECT_EQ(vram[1282], 0x11);
  for (uint8_t b : {0x22, 0x33, 0x44, 0x55}) {
    EXPECT_TRUE(Executing());
    EXPECT_TRUE(TransferReady());
    WriteColour(b);
  }
  EXPECT_TRUE(Executing());
  WriteColour(0x66);
  EXPECT_FALSE(Executing());
  EXPECT_TRUE(TransferReady());
  const uint32_t offsets[] = {1282, 1283, 1284, 1410, 1411, 1412};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vram[offsets[i]], 0x11 * (i + 1)) << offsets[i];
  EXPECT_EQ(NonZeroBytes(), 6);
  EXPECT_EQ(PairValue(42), 0);
  EXPECT_EQ(PairValue(38), 12);
  WriteColour(0x77);  // nothing runs any more
  EXPECT_EQ(NonZeroBytes(), 6);
}

TEST_F(CommandTransfer, AStartWhileTrIsSetWaitsForTheFirstWrite) {
  SetMode(8);
  vdp.status[2] |= StatusTR;
  Load({{36, 0}, {38, 0}, {40, 2}, {42, 2}, {44, 0x99}});
  Start(CmdHmmc);
  EXPECT_EQ(NonZeroBytes(), 0);
  for (uint8_t b : {1, 2, 3, 4}) WriteColour(b);
  EXPECT_FALSE(Executing());
  EXPECT_EQ(vram[0], 1);
  EXPECT_EQ(vram[1], 2);
  EXPECT_EQ(vram[256], 3);
  EXPECT_EQ(vram[257], 4);
}

TEST_F(CommandTransfer, LmmcAppliesTheLogicalOperationToMaskedColours) {
  SetMode(6);
  vram[0] = 0x00;
  vram[1] = 0xFF;
  Load({{36, 5}, {38, 0}, {40, 3}, {42, 1}, {44, 0xFD}, {45, 0x04}});
  Start(CmdLmmc, 3);  // XOR, leftwards from x 5
  EXPECT_EQ(vdp.status[7], 0x01);
  WriteColour(0x02);
  WriteColour(0x03);
  EXPECT_FALSE(Executing());
  EXPECT_EQ(vram[1], 0x6F);  // x 5 ^= 1, x 4 ^= 2
  EXPECT_EQ(vram[0], 0x03);  // x 3 ^= 3
  EXPECT_EQ(PairValue(38), 1);
}

TEST_F(CommandTransfer, LmmcRowsEndAtTheScreenEdge) {
  SetMode(8);
  Load({{36, 254}, {38, 0}, {40, 10}, {42, 2}, {44, 1}});
  Start(CmdLmmc);
  for (uint8_t c : {2, 3, 4}) WriteColour(c);
  EXPECT_FALSE(Executing());
  EXPECT_EQ(vram[254], 1);
  EXPECT_EQ(vram[255], 2);
  EXPECT_EQ(vram[256 + 254], 3);
  EXPECT_EQ(vram[256 + 255], 4);
  EXPECT_EQ(NonZeroBytes(), 4);
  EXPECT_EQ(PairValue(38), 2);
  EXPECT_EQ(PairValue(42), 0);
}

TEST_F(CommandTransfer, LmcmHandsOverOnePixelPerStatusRead) {
  SetMode(8);
  vram[7 * 256 + 10] = 0xA1;
  vram[7 * 256 + 11] = 0xA2;
  vram[8 * 256 + 10] = 0xA3;
  vram[8 * 256 + 11] = 0xA4;
  vdp.registers[15] = 7;
  Load({{32, 10}, {34, 7}, {40, 2}, {42, 2}});
  Start(CmdLmcm);
  EXPECT_TRUE(TransferReady());
  for (uint8_t expected : {0xA1, 0xA2, 0xA3}) {
    EXPECT_TRUE(Executing());
    EXPECT_EQ(VdpReadStatus(), expected);
  }
  EXPECT_FALSE(Executing());
  EXPECT_EQ(VdpReadStatus(), 0xA4);
  EXPECT_EQ(PairValue(34), 9);
  EXPECT_EQ(PairValue(42), 0);
  EXPECT_EQ(NonZeroBytes(), 4);
}

TEST_F(CommandTransfer, ATransferGoingAboveLineZeroKeepsItsRowsLeft) {
  SetMode(8);
  Load({{36, 0}, {38, 1}, {40, 1}, {42, 5}, {44, 7}, {45, 0x08}});
  Start(CmdHmmc);
  WriteColour(8);
  EXPECT_FALSE(Executing());
  EXPECT_EQ(vram[256], 7);
  EXPECT_EQ(vram[0], 8);
  EXPECT_EQ(PairValue(38), 0x3FF);
  EXPECT_EQ(PairValue(42), 3);
}

TEST_F(CommandTransfer, AnExhaustedBudgetHoldsTheStepUntilTheNextLine) {
  SetMode(8);
  Idle(-100);
  Load({{36, 0}, {38, 0}, {40, 4}, {42, 1}, {44, 5}});
  Start(CmdHmmc);
  EXPECT_EQ(NonZeroBytes(), 0);
  EXPECT_FALSE(TransferReady());
  CommandTick();
  EXPECT_EQ(vram[0], 5);
  EXPECT_TRUE(TransferReady());
  EXPECT_EQ(commandState.budget, 12400 - 439);
  CommandTick();  // TR is set: the tick waits for the processor
  EXPECT_EQ(NonZeroBytes(), 1);
  WriteColour(6);
  EXPECT_EQ(vram[1], 6);
}

}  // namespace
