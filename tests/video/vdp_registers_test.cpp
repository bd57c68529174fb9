// VDP registers, status reads, screen modes, table bases and reset.
#include <gtest/gtest.h>

#include "vdp_fixture.h"

namespace {

using VdpRegisters = VdpTest;

// SetUpVdp runs again for each model, setting machineConfig before it calls VdpReset, so every
// pass starts from a fresh reset. Only S#1 differs between the models.
TEST_F(VdpRegisters, ResetLoadsInitialRegistersStatusAndPaletteButNoTables) {
  const struct {
    uint8_t model;
    uint8_t status1;
  } models[] = {{ModelMsx, 0x00}, {ModelMsx2, 0x00}, {ModelMsx2Plus, 0x04}};
  for (const auto& m : models) {
    SetUpVdp(m.model, 8);
    EXPECT_EQ(vdp.status[0], 0x9F);
    EXPECT_EQ(vdp.status[1], m.status1) << "model " << int(m.model);
    EXPECT_EQ(vdp.status[2], 0x6C);
    EXPECT_EQ(vdp.registers[0], 0x00);
    EXPECT_EQ(vdp.registers[1], 0x10);
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(vdp.registers[r], 0xFF);
    EXPECT_EQ(vdp.readAhead, 0xFF);
    EXPECT_TRUE(vdp.controlLatchEmpty && vdp.paletteLatchEmpty);
    // Derived values are not taken from the loaded registers.
    EXPECT_EQ(vdp.screenMode, 0);
    EXPECT_EQ(vdp.nameTable, 0u);
    EXPECT_EQ(vdp.patternTable, 0u);
    EXPECT_EQ(vdp.nameMask, 0xFFFFFFFFu);
    // Palette entries hold eight bits per component in steps of 0x20, so level 6 reads 0xC0 and
    // full level 7 reads 0xE0, not 0xFF.
    EXPECT_EQ(vdp.palette[2], 0x20C020u);
    EXPECT_EQ(vdp.palette[13], 0xC040A0u);
    EXPECT_EQ(vdp.palette[15], 0xE0E0E0u);
  }
}

// The R#14 mask depends on the VRAM size: 0x0B keeps 0x03 with 8 pages but only 0x01 with 2.
TEST_F(VdpRegisters, WritesAreStoredMasked) {
  const struct {
    int vramPages, reg;
    uint8_t value, stored;
  } cases[] = {
      {8, 6, 0xC1, 0x01},  {8, 10, 0xFF, 0x07}, {8, 11, 0xFF, 0x03}, {8, 14, 0x0B, 0x03}, {2, 14, 0x0B, 0x01},
      {8, 15, 0xF3, 0x03}, {8, 16, 0x35, 0x05}, {8, 17, 0xC5, 0x85}, {8, 9, 0xFF, 0xFF},  {8, 63, 0xA5, 0xA5},
  };
  for (const auto& c : cases) {
    SetUpVdp(ModelMsx2, c.vramPages);
    VdpWriteRegister(c.reg, c.value);
    EXPECT_EQ(vdp.registers[c.reg], c.stored) << "R#" << c.reg;
  }
  // The last case left 8 pages installed, so page 5 survives the mask: 5 * 0x4000 = 0x14000.
  VdpWriteRegister(14, 0x05);
  EXPECT_EQ(vdp.accessPage, 0x14000u);
  VdpWriteRegister(7, 0xF4);
  EXPECT_EQ(vdp.foregroundColour, 15);
  EXPECT_EQ(vdp.backgroundColour, 4);
  // Zero stands for a half-written palette pair; selecting a palette entry through R#16 must drop
  // that half.
  vdp.paletteLatchEmpty = 0;
  VdpWriteRegister(16, 3);
  EXPECT_TRUE(vdp.paletteLatchEmpty);
}

// The key joins R#0 bits 3-1, shifted down by one, with R#1 bits 4-3: 0x04 and 0x10 give 0x12,
// TEXT 2. The registers are set directly, so only VdpRecomputeTables can change the mode, and the
// preset 6 shows whether a key matched.
TEST_F(VdpRegisters, ModeKeysSelectScreenModes) {
  const struct {
    uint8_t r0, r1;
    int mode;
  } cases[] = {
      {0x00, 0x10, 0},
      {0x00, 0x00, 1},
      {0x02, 0x00, 2},
      {0x00, 0x08, 3},
      {0x04, 0x00, 4},
      {0x06, 0x00, 5},
      {0x08, 0x00, 6},
      {0x0A, 0x00, 7},
      {0x0E, 0x00, 8},
      {0x04, 0x10, 13},
      // key 0x11 matches no mode: the previous one stays
      {0x02, 0x10, 6},
  };
  for (const auto& c : cases) {
    vdp.screenMode = 6;
    vdp.registers[0] = c.r0;
    vdp.registers[1] = c.r1;
    VdpRecomputeTables();
    EXPECT_EQ(vdp.screenMode, c.mode) << std::hex << "R#0 " << int(c.r0) << " R#1 " << int(c.r1);
  }
}

// Sets the mode bits and then one table register.
void SetMode(uint8_t r0, uint8_t r1) {
  // Between the two writes the new R#0 meets the old R#1, so another mode can be selected for a
  // moment. Going from 0x06, 0x00 to 0x04, 0x10 passes through mode 4.
  VdpWriteRegister(0, r0);
  VdpWriteRegister(1, r1);
}

TEST_F(VdpRegisters, TableBasesAndMirrorMasksFollowTheMode) {
  SetMode(0x0E, 0x00);  // GRAPHIC 7: only R#2 bit 5 counts
  VdpWriteRegister(2, 0x1F);
  EXPECT_EQ(vdp.nameTable, 0u);
  VdpWriteRegister(2, 0x3F);
  EXPECT_EQ(vdp.nameTable, 0x10000u);
  EXPECT_EQ(vdp.nameMask, 0xFFFFFFFFu);

  SetMode(0x02, 0x00);  // GRAPHIC 2
  // Bit 7 alone gives the base, 0x80 * 64 = 0x2000. Bits 6-0 act as a mask: 0x1F leaves bits 6 and
  // 5 clear, and 0x60 * 64 = 0x1800 are the address bits dropped.
  VdpWriteRegister(3, 0x9F);
  EXPECT_EQ(vdp.colourTable, 0x2000u);
  EXPECT_EQ(vdp.colourMask, ~0x1800u) << "the three thirds share one colour third";
  VdpWriteRegister(3, 0xFF);
  EXPECT_EQ(vdp.colourMask, 0xFFFFFFFFu);
  // Bit 2 is clear, so the base is 0. Bit 0 is clear too, which drops address bit 0x800 from the
  // mask.
  VdpWriteRegister(4, 0x02);
  EXPECT_EQ(vdp.patternTable, 0u);
  EXPECT_EQ(vdp.patternMask, ~0x800u);
  VdpWriteRegister(10, 0x01);
  EXPECT_EQ(vdp.colourTable, 0x2000u + 0x4000u);

  SetMode(0x00, 0x00);  // GRAPHIC 1, sprite tables
  VdpWriteRegister(5, 0x36);
  VdpWriteRegister(11, 0x01);
  EXPECT_EQ(vdp.spriteAttributes, 0x36u * 128 + 0x8000u);
  VdpWriteRegister(6, 0x07);
  EXPECT_EQ(vdp.spritePatterns, 0x3800u);

  // R#5 is not written again and R#1 stays 0, so the R#0 write alone has to recompute the base:
  // 0x36 becomes 0x34.
  SetMode(0x06, 0x00);  // GRAPHIC 4: the sprite attribute base drops its low bits
  EXPECT_EQ(vdp.spriteAttributes, 0x34u * 128 + 0x8000u);
  VdpWriteRegister(2, 0x1F);
  EXPECT_EQ(vdp.nameTable, 0u);
  EXPECT_EQ(vdp.nameMask, 0xFFFFFFFFu);
  VdpWriteRegister(2, 0x0F);  // bit 4 clear under a must-be-one bit
  EXPECT_EQ(vdp.nameMask, ~(0x10u << 10));

  SetMode(0x04, 0x10);  // TEXT 2
  // Clears the 0x4000 that R#10 has added to the colour base since the GRAPHIC 2 step.
  VdpWriteRegister(10, 0x00);
  VdpWriteRegister(2, 0x03);
  VdpWriteRegister(3, 0x27);
  EXPECT_EQ(vdp.nameTable, 0u);
  EXPECT_EQ(vdp.nameMask, 0xFFFFFFFFu);
  EXPECT_EQ(vdp.colourTable, 0x20u * 64);
  EXPECT_EQ(vdp.colourMask, 0xFFFFFFFFu);
}

// Two pages are 0x8000 bytes, while R#10 and R#11 can supply address bits above that. Bases have
// to wrap into the VRAM, as VramAt does when 0x8005 reaches byte 5.
TEST_F(VdpRegisters, TableBasesStayInsideASmallVram) {
  SetUpVdp(ModelMsx, 2);
  SetMode(0x00, 0x00);
  VdpWriteRegister(2, 0x7F);
  VdpWriteRegister(3, 0xFF);
  VdpWriteRegister(10, 0x07);
  VdpWriteRegister(5, 0xFF);
  VdpWriteRegister(11, 0x03);
  for (uint32_t base : {vdp.nameTable, vdp.colourTable, vdp.patternTable, vdp.spriteAttributes, vdp.spritePatterns})
    EXPECT_LT(base, vdp.vramSize);
  EXPECT_EQ(&VramAt(0x8000 + 5), &vdp.vram[5]);
}

// R#0 is already 0x00 after reset, so the first case also shows that writing an unchanged value
// drops the interrupt. Flag, source bit and CPU request must go together.
TEST_F(VdpRegisters, RegisterZeroWithoutLineInterruptEnableDropsAPendingLineInterrupt) {
  const struct {
    uint8_t r0;
    bool fhAfter;
  } cases[] = {{0x00, false}, {0x10, true}};
  for (const auto& c : cases) {
    SetUpVdp(ModelMsx2, 8);
    vdp.status[1] |= 0x01;
    vdp.interruptSources = 0x02;
    z80.pendingInterrupt = RequestMaskable;
    VdpWriteRegister(0, c.r0);
    EXPECT_EQ((vdp.status[1] & 1) != 0, c.fhAfter) << int(c.r0);
    EXPECT_EQ(vdp.interruptSources, c.fhAfter ? 0x02 : 0x00);
    EXPECT_EQ(z80.pendingInterrupt, c.fhAfter ? RequestMaskable : RequestNone);
  }
}

// The name table base serves as the witness for a recompute: R#2 is changed behind the VDP's back,
// and the base moves only if the tables were derived again.
TEST_F(VdpRegisters, RegisterOneFollowsFrameInterruptEnableEvenWithoutRecompute) {
  SetMode(0x00, 0x00);
  VdpWriteRegister(2, 0x06);
  vdp.registers[2] = 0x0E;  // a change the next recompute would pick up
  vdp.status[0] |= 0x80;
  VdpWriteRegister(1, 0x20);  // new value: recomputes
  EXPECT_EQ(vdp.nameTable, 0x0Eu << 10);
  EXPECT_EQ(vdp.interruptSources, 0x01);
  EXPECT_EQ(z80.pendingInterrupt, RequestMaskable);

  vdp.registers[2] = 0x06;
  VdpWriteRegister(1, 0x20);  // same value: no recompute, interrupt still follows
  EXPECT_EQ(vdp.nameTable, 0x0Eu << 10);
  // Stored directly so that the next write finds an equal value and has to withdraw the interrupt
  // without a recompute.
  vdp.registers[1] = 0x00;
  VdpWriteRegister(1, 0x00);
  EXPECT_EQ(vdp.interruptSources, 0x00);
  EXPECT_EQ(z80.pendingInterrupt, RequestNone);

  vdp.status[0] &= 0x7F;  // F clear: IE0 has no immediate effect
  VdpWriteRegister(1, 0x20);
  EXPECT_EQ(vdp.interruptSources, 0x00);
}

// Source bit 0x01 belongs to the frame interrupt and 0x02 to the line interrupt. Reading S#0
// clears F and collision, 0xBF to 0x1F, and releases only the first source; the CPU request ends
// once S#1 has been read as well.
TEST_F(VdpRegisters, StatusReadsReturnTheOldValueThenApplyTheirSideEffects) {
  vdp.status[0] = 0xBF;  // F and collision set
  vdp.interruptSources = 0x03;
  VdpWriteRegister(15, 0);
  EXPECT_EQ(VdpReadStatus(), 0xBF);
  EXPECT_EQ(vdp.status[0], 0x1F);
  EXPECT_EQ(vdp.interruptSources, 0x02);
  EXPECT_EQ(z80.pendingInterrupt, RequestMaskable) << "the line interrupt keeps the line asserted";
  EXPECT_EQ(VdpReadStatus(), 0x1F);

  vdp.status[1] = 0x05;
  VdpWriteRegister(15, 1);
  EXPECT_EQ(VdpReadStatus(), 0x05);
  EXPECT_EQ(vdp.status[1], 0x04);
  EXPECT_EQ(vdp.interruptSources, 0x00);
  EXPECT_EQ(z80.pendingInterrupt, RequestNone);

  vdp.status[2] = 0x6C;
  VdpWriteRegister(15, 2);
  EXPECT_EQ(VdpReadStatus(), 0x6C);
  EXPECT_EQ(vdp.status[2], 0x6C);

  vdp.status[7] = 0x11;
  vdp.registers[44] = 0x22;
  VdpWriteRegister(15, 7);
  EXPECT_EQ(VdpReadStatus(), 0x11) << "S#7 from before the colour read";
  // Compares with R#44 itself, not with 0x22, so the check does not depend on whether the read
  // also changes R#44.
  EXPECT_EQ(vdp.status[7], vdp.registers[44]);
}

// Mode bits stored directly stay without effect until something recomputes, hence the check for
// mode 0 before the write.
TEST_F(VdpRegisters, RegisterTwentyFiveRecomputesTheTables) {
  vdp.registers[0] = 0x0E;  // GRAPHIC 7 mode bits, not yet applied
  vdp.registers[1] = 0x00;
  EXPECT_EQ(vdp.screenMode, 0);
  VdpWriteRegister(25, 0x08);
  EXPECT_EQ(vdp.screenMode, 8);
  EXPECT_EQ(vdp.registers[25], 0x08);
}

}  // namespace
