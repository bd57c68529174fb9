// A Z80 program exercises the port protocols through IN and OUT, the way
// the BIOS and games do: control pairs, read-ahead, palette, indirect
// registers with OTIR, keyboard rows, slot switching, mapper, joystick,
// clock and kanji reads with INIR.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "bus_fixture.h"
#include "cpu/z80.h"
#include "support/host.h"
#include "support/test_host.h"

namespace {

// oneFrameHost quits at the first input poll: the program runs for 192 scan lines.

std::vector<uint8_t> ReadProgram(const char* name) {
  std::ifstream in(std::string(VEXA_Z80_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using PortProgram = BusTest;

TEST_F(PortProgram, ProcessorDrivesEveryPortProtocol) {
  const std::vector<uint8_t> program = ReadProgram("port_protocols.bin");
  ASSERT_FALSE(program.empty());
  ASSERT_LE(program.size(), rom.size());
  std::copy(program.begin(), program.end(), rom.begin());
  std::vector<uint8_t> kanji(131072);
  for (size_t i = 0; i < kanji.size(); ++i) kanji[i] = static_cast<uint8_t>(i ^ (i >> 7));
  kanjiRom = kanji.data();
  keyboardMatrix[4] = 0xEF;
  joystickState = 0x11;  // up and trigger A, on a joystick in port A
  machineConfig.joystickTypeA = 1;
  machineConfig.joystickTypeB = 0;
  psgShadow[PsgRegister15Image] = 0;
  ASSERT_TRUE(RtcFixTime("2026-06-01T12:00:00"));

  SetHost(&oneFrameHost);
  quitRequested = 0;
  z80.sliceLength = 160;
  ProcessorReset(z80);
  ProcessorRun(z80);
  quitRequested = 0;

  const uint8_t* results = ram.data() + 0 * SegmentSize;  // segment 0 sits at 0xC000
  ASSERT_EQ(results[15], 0xD0) << "the program did not finish; pc " << std::hex << z80.pc.word;
  EXPECT_EQ(results[0], 0x11);
  EXPECT_EQ(results[1], 0x22);
  EXPECT_EQ(results[2], 0x33);
  EXPECT_EQ(vram[0x0100], 0x11);
  EXPECT_EQ(vram[0x0102], 0x33);
  EXPECT_EQ(vdp.registers[7], 0x34);
  EXPECT_EQ(vdp.palette[5], 0xFFFF00u);
  EXPECT_EQ(vdp.registers[16], 6);
  EXPECT_EQ(vdp.registers[32], 0x10);
  EXPECT_EQ(vdp.registers[33], 0x20);
  EXPECT_EQ(vdp.registers[34], 0x30);
  EXPECT_EQ(vdp.registers[17], 35);
  EXPECT_EQ(results[3], 0xEF);
  EXPECT_EQ(results[4], 0xF5);
  EXPECT_EQ(ram[5 * SegmentSize], 0x77);
  EXPECT_EQ(ramSegments[2], 1);
  EXPECT_EQ(primarySlotRegister, 0xF0);
  EXPECT_EQ(results[5], 0x6E);
  EXPECT_EQ(results[6], 0xF4);
  EXPECT_EQ(results[7], 0x7F) << "port B selected through register 15";
  EXPECT_EQ(results[8], 0x40);
  EXPECT_EQ(results[9], 0x0F);
  EXPECT_EQ(results[10], 0x6E) << "port A selected again";
  EXPECT_EQ(psgShadow[PsgRegister15Image], 0x0F);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(results[0x20 + i], kanji[0x1020 + i % 32]) << i;
}

}  // namespace
