// The byte protocol of the VDP ports: control latch, read-ahead, auto
// increment, page advance, palette and indirect registers.
#include <gtest/gtest.h>

#include "bus_fixture.h"

namespace {

using VdpPorts = BusTest;

TEST_F(VdpPorts, ControlWritesPairUpAndAnyDataOrStatusAccessDropsAHalfPair) {
  Out(0x99, {0x07, 0x87});  // R#7 = 0x07
  EXPECT_EQ(vdp.registers[7], 0x07);
  Out(0x99, {0x34, 0x87, 0x56});  // the third byte is a first byte again
  EXPECT_EQ(vdp.registers[7], 0x34);
  EXPECT_FALSE(vdp.controlLatchEmpty);
  EXPECT_EQ(vdp.controlLatch, 0x56);
  Out(0x99, {0x87});
  EXPECT_EQ(vdp.registers[7], 0x56);

  for (const uint8_t port : {0x98, 0x99}) {
    PortWrite(0x99, 0x0F);
    PortRead(port);
    PortWrite(0x99, 0x12);  // taken as a first byte now
    EXPECT_EQ(vdp.controlLatch, 0x12) << int(port);
    PortWrite(0x99, 0x87);
    EXPECT_EQ(vdp.registers[7], 0x12);
  }
  Out(0x99, {0x00, 0xC7});  // bits 7-6 = 11: ignored
  EXPECT_EQ(vdp.registers[7], 0x12);
}

TEST_F(VdpPorts, WritesAutoIncrementAndReadsComeThroughTheReadAhead) {
  Out(0x99, {0x00, 0x40 | 0x12});  // write at 0x1200
  Out(0x98, {0x11, 0x22, 0x33});
  EXPECT_EQ(vram[0x1200], 0x11);
  EXPECT_EQ(vram[0x1202], 0x33);
  EXPECT_EQ(vdp.readAhead, 0x33);

  Out(0x99, {0x01, 0x12});  // read at 0x1201: the first byte is fetched at once
  EXPECT_EQ(vdp.readAhead, 0x22);
  vram[0x1202] = 0x77;  // changed after the set-up: the next read still sees it
  EXPECT_EQ(PortRead(0x98), 0x22);
  EXPECT_EQ(PortRead(0x98), 0x77);

  // A data write while set up for reading lands one byte past the read-ahead.
  Out(0x99, {0x00, 0x13});
  EXPECT_EQ(vdp.accessAddress, 0x1301);
  PortWrite(0x98, 0x99);
  EXPECT_EQ(vram[0x1301], 0x00);
  EXPECT_EQ(vram[0x1302], 0x99);
  EXPECT_EQ(vdp.accessAddress, 0x1302);
}

TEST_F(VdpPorts, AddressWrapMovesToTheNextPageOnlyInBitmapModesAndGraphic3) {
  const struct {
    uint8_t r0;
    uint8_t pageAfter;
  } cases[] = {{0x00, 0}, {0x04, 1}, {0x06, 1}};  // GRAPHIC 1, GRAPHIC 3, GRAPHIC 4
  for (const auto& c : cases) {
    SetUpBus(16);
    vram[0x3FFF] = 0xAB;
    vram[0x4000] = 0xCD;
    vram[0x0000] = 0xEF;
    VdpWriteRegister(1, 0x00);
    VdpWriteRegister(0, c.r0);
    Out(0x99, {0xFF, 0x3F});  // read set-up at 0x3FFF
    EXPECT_EQ(vdp.readAhead, 0xAB);
    EXPECT_EQ(vdp.accessAddress, 0);
    EXPECT_EQ(vdp.registers[14], c.pageAfter) << "R#0 " << int(c.r0);
    PortRead(0x98);
    EXPECT_EQ(vdp.readAhead, c.pageAfter ? 0xCD : 0xEF);
  }
  // The last page wraps to the first.
  VdpWriteRegister(14, 7);
  Out(0x99, {0xFF, 0x7F});
  PortWrite(0x98, 0x5A);
  EXPECT_EQ(vram[7 * 16384 + 0x3FFF], 0x5A);
  EXPECT_EQ(vdp.registers[14], 0);
  EXPECT_EQ(vdp.accessPage, 0u);
}

TEST_F(VdpPorts, PaletteWritesBuildEightBitComponentsAndAdvanceThePointer) {
  VdpWriteRegister(16, 3);
  Out(0x9A, {0x70, 0x07});
  EXPECT_EQ(vdp.palette[3], 0x00FFFF00u);
  EXPECT_EQ(vdp.registers[16], 4);
  Out(0x9A, {0x21, 0x05});
  EXPECT_EQ(vdp.palette[4], (72u << 16) | (182u << 8) | 36u);
  VdpWriteRegister(16, 15);
  Out(0x9A, {0x07, 0x00});
  EXPECT_EQ(vdp.palette[15], 0x0000FFu);
  EXPECT_EQ(vdp.registers[16], 0);
  PortWrite(0x9A, 0x77);
  Out(0x99, {0x02, 0x90});  // R#16 = 2 also drops the held first byte
  Out(0x9A, {0x00, 0x00});
  EXPECT_EQ(vdp.palette[2], 0u);
}

TEST_F(VdpPorts, IndirectRegisterWritesFollowRegisterSeventeen) {
  const struct {
    uint8_t r17;
    int written;  // -1: nothing
    uint8_t r17After;
  } cases[] = {
      {0x3F, 63, 0x00}, {0x11, -1, 18}, {0x91, -1, 0x91}, {0x07, 7, 0x08}, {0x87, 7, 0x87},
  };
  for (const auto& c : cases) {
    SetUpBus(16);
    vdp.registers[17] = c.r17;
    vdp.registers[63] = vdp.registers[7] = 0;
    PortWrite(0x9B, 0x5C);
    if (c.written >= 0) {
      EXPECT_EQ(vdp.registers[c.written], 0x5C) << std::hex << int(c.r17);
    }
    EXPECT_EQ(vdp.registers[17], c.r17After) << std::hex << int(c.r17);
  }
  VdpWriteRegister(17, 32);
  Out(0x9B, {1, 2, 3});
  EXPECT_EQ(vdp.registers[32], 1);
  EXPECT_EQ(vdp.registers[34], 3);
}

TEST_F(VdpPorts, StatusPortReadsTheSelectedStatusRegister) {
  Out(0x99, {0x02, 0x8F});
  EXPECT_EQ(PortRead(0x99), 0x6C);
  Out(0x99, {0x00, 0x8F});
  EXPECT_EQ(PortRead(0x99), 0x9F);
  EXPECT_EQ(PortRead(0x99), 0x1F);
}

}  // namespace

namespace {

// The MSX model's TMS9918: eight registers named by the low three bits, its
// only status register whatever R#15 says, no palette or indirect port, the
// V9938's mode bits ignored and tables inside 16 KB.
class Tms9918Ports : public BusTest {
 protected:
  void SetUp() override { SetUpBus(4, ModelMsx); }
};

TEST_F(Tms9918Ports, EightRegistersOneStatusNoPaletteAndSixteenKilobytes) {
  Out(0x99, {0xF4, 0x8F});  // "register 15"
  EXPECT_EQ(vdp.registers[7], 0xF4);
  EXPECT_EQ(vdp.registers[15], 0x00);
  Out(0x99, {0x02, 0xB8});  // "register 56" is R#0
  EXPECT_EQ(vdp.registers[0], 0x02);
  EXPECT_EQ(PortRead(0x99), 0x9F) << "S#0";
  EXPECT_EQ(PortRead(0x99), 0x1F) << "S#0 after its read";

  Out(0x99, {0x00, 0x81});
  Out(0x99, {0x16, 0x80});  // M4 and IE1 set as well: still GRAPHIC 2
  EXPECT_EQ(vdp.registers[0], 0x02);
  EXPECT_EQ(vdp.screenMode, 2);
  Out(0x99, {0x7F, 0x82});  // name table bits beyond 16 KB
  EXPECT_EQ(vdp.nameTable, 0x3C00u);

  const uint32_t colour = vdp.palette[4];
  Out(0x99, {0x04, 0x90});  // "R#16" lands in R#0 (M4 dropped)
  Out(0x9A, {0x77, 0x07});
  EXPECT_EQ(vdp.palette[4], colour);
  Out(0x9B, {0x55});
  for (int r = 8; r < 64; ++r) EXPECT_EQ(vdp.registers[r], 0) << "R#" << r;
}

}  // namespace
