// The small devices behind the port map: PPI and keyboard, primary slots,
// joystick through the PSG, clock and CMOS, kanji ROM, mapper, printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "devices/mouse.h"

namespace {

using PortDevices = BusTest;

TEST_F(PortDevices, PpiLatchesOutputsAndBitSetReset) {
  EXPECT_EQ(PpiRead(3), 0x9B);  // reset: all ports input
  PortWrite(0xAB, 0x82);        // MSX set-up: A and C output, B input
  PortWrite(0xAA, 0x50);
  PortWrite(0xAB, 0x0F);  // set bit 7 of port C
  EXPECT_EQ(ppi.latchC, 0xD0);
  PortWrite(0xAB, 0x08);  // clear bit 4
  EXPECT_EQ(ppi.latchC, 0xC0);
  EXPECT_EQ(PortRead(0xAA), 0xC0);
  EXPECT_EQ(ppiPortCOutput, 0xC0);
  PortWrite(0xAB, 0x89);  // port C all input: reads the C input
  EXPECT_EQ(ppi.outputC, 0x00);
  ppi.inputC = 0x3C;
  EXPECT_EQ(PortRead(0xAA), 0x3C);
  PortWrite(0xAB, 0x88);  // only the high half input
  EXPECT_EQ(PortRead(0xAA), 0x30);
  EXPECT_EQ(PortRead(0xAB), 0x88);
}

TEST_F(PortDevices, KeyboardRowIsSelectedByTheLowNibbleOfPortC) {
  PortWrite(0xAB, 0x82);
  keyboardMatrix[0] = 0xFD;  // key 1
  keyboardMatrix[8] = 0xFE;  // SPACE
  PortWrite(0xAA, 0xF0);
  EXPECT_EQ(PortRead(0xA9), 0xFD);
  PortWrite(0xAA, 0x08);
  EXPECT_EQ(PortRead(0xA9), 0xFE);
  PortWrite(0xAA, 0x0F);
  EXPECT_EQ(PortRead(0xA9), 0xFF);
  PortsReset(false);
  PortWrite(0xAA, 0x08);
  EXPECT_EQ(PortRead(0xA9), 0xFF) << "reset releases every key";
  EXPECT_EQ(ppi.control, 0x82) << "machine reset keeps the PPI";
}

TEST_F(PortDevices, PortAOutputSwitchesThePrimarySlots) {
  PortWrite(0xAB, 0x82);
  PortWrite(0xA8, 0xFF);
  for (int page = 0; page < 4; ++page) EXPECT_EQ(primarySlot[page], 3);
  EXPECT_EQ(primarySlotRegister, 0xFF);
  PortWrite(0xA8, 0xF0);
  EXPECT_EQ(MemoryRead(0x0000), 0xB0);
  EXPECT_EQ(MemoryRead(0x6000), 0xB3);
  PortWrite(0xAB, 0x92);  // port A becomes input: its output drops to 0
  EXPECT_EQ(primarySlotRegister, 0x00);
  EXPECT_EQ(primarySlot[3], 0);
}

TEST_F(PortDevices, JoystickReadsThroughPsgRegisterFourteen) {
  const struct {
    uint8_t joystickTypeA, joystickTypeB;
    uint8_t register15, state;
    uint8_t expected;
  } cases[] = {
      {1, 0, 0x00, 0x00, 0x7F},         // nothing pressed
      {1, 0, 0x00, 0x01 | 0x10, 0x6E},  // up and trigger A
      {1, 0, 0x00, 0x3F, 0x40},         // everything pressed
      {1, 0, 0x10, 0x3F, 0x7F},         // port A pin 8 high
      {1, 0, 0x40, 0x3F, 0x7F},         // port B: nothing attached
      {1, 1, 0x40, 0x02, 0x7D},         // port B joystick, down
      {1, 1, 0x60, 0x02, 0x7F},         // port B pin 8 high
      {0, 0, 0x00, 0x3F, 0x7F},         // port A: nothing attached
  };
  for (const auto& c : cases) {
    machineConfig.joystickTypeA = c.joystickTypeA;
    machineConfig.joystickTypeB = c.joystickTypeB;
    psgShadow[PsgRegister15Image] = c.register15;
    joystickState = c.state;
    PortWrite(0xA0, 14);
    EXPECT_EQ(PortRead(0xA2), c.expected) << std::hex << int(c.register15) << " " << int(c.state);
  }
  PortWrite(0xA0, 15);
  PortWrite(0xA1, 0x5F);  // the image follows writes and reads back whole
  EXPECT_EQ(psgShadow[PsgRegister15Image], 0x5F);
  EXPECT_EQ(PortRead(0xA2), 0x5F);
  PortWrite(0xA0, 14);
  PortWrite(0xA1, 0x40);  // other registers leave it alone
  EXPECT_EQ(psgShadow[PsgRegister15Image], 0x5F);
  PortsReset(false);  // a reset clears it with the PSG's own registers
  EXPECT_EQ(psgShadow[PsgRegister15Image], 0);
}

// The mouse hands out the negated movement a nibble per strobe toggle: X
// high, X low, Y high, Y low; what one read cannot take waits for the next.
TEST_F(PortDevices, MouseNibblesFollowTheStrobe) {
  for (const bool portB : {false, true}) {
    PortsReset(false);
    machineConfig.joystickTypeA = portB ? JoystickTypeJoystick : JoystickTypeMouse;
    machineConfig.joystickTypeB = portB ? JoystickTypeMouse : JoystickTypeNone;
    const uint8_t select = portB ? 0x40 : 0x00, strobe = portB ? 0x20 : 0x10;
    auto readAfter = [&](uint8_t pin8) {
      Out(0xA0, {15});
      Out(0xA1, {static_cast<uint8_t>(select | pin8)});
      Out(0xA0, {14});
      return PortRead(0xA2);
    };
    MouseMove(5, -300);  // X byte -5 = 0xFB; Y byte 127 (173 left over)
    MouseSetButtons(1);
    std::vector<int> nibbles;
    for (uint8_t pin8 : {strobe, uint8_t(0), strobe, uint8_t(0)}) nibbles.push_back(readAfter(pin8));
    EXPECT_EQ(nibbles, (std::vector<int>{0x6F, 0x6B, 0x67, 0x6F})) << portB;  // left button: bit 4 clear
    MouseSetButtons(2);
    nibbles.clear();
    for (uint8_t pin8 : {strobe, uint8_t(0), strobe, uint8_t(0)}) nibbles.push_back(readAfter(pin8));
    EXPECT_EQ(nibbles, (std::vector<int>{0x50, 0x50, 0x57, 0x5F})) << portB;  // the rest of Y: 127 again
    EXPECT_EQ(readAfter(0), 0x5F);                                            // no toggle: the same nibble
  }
  // A joystick port beside the mouse reads as before.
  machineConfig.joystickTypeA = JoystickTypeJoystick;
  machineConfig.joystickTypeB = JoystickTypeMouse;
  joystickState = 0x01;
  Out(0xA0, {15});
  Out(0xA1, {0x00});
  Out(0xA0, {14});
  EXPECT_EQ(PortRead(0xA2), 0x7E);
}

TEST_F(PortDevices, ClockReadsAFixedLocalTimeInBlockZero) {
  ASSERT_TRUE(RtcFixTime("2026-03-01T09:47:35"));  // a Sunday
  const uint8_t expected[13] = {5, 3, 7, 4, 9, 0, 0, 1, 0, 3, 0, 6, 4};
  for (int r = 0; r < 13; ++r) {
    PortWrite(0xB4, static_cast<uint8_t>(r));
    EXPECT_EQ(PortRead(0xB5), expected[r] | 0xF0) << "register " << r;
  }
  ASSERT_TRUE(RtcFixTime("2079-12-31T23:59:59"));  // a Sunday too
  PortWrite(0xB4, 12);
  EXPECT_EQ(PortRead(0xB5), 0xF9);
  PortWrite(0xB4, 6);
  EXPECT_EQ(PortRead(0xB5), 0xF0);
  ASSERT_TRUE(RtcFixTime("2024-02-29T00:00:00"));  // a Thursday
  EXPECT_EQ(PortRead(0xB5), 0xF4);
  for (const char* bad : {"2026-02-29T00:00:00", "1979-12-31T23:59:59", "2026-13-01T00:00:00", "2026-01-01 00:00:00",
                          "2026-01-01T24:00:00", "2026-01-01T00:00:00Z", "now", ""})
    EXPECT_FALSE(RtcFixTime(bad)) << bad;
  RtcFollowHostTime();
  PortWrite(0xB4, 1);
  EXPECT_LE(PortRead(0xB5), 0xF5);
}

// The clock counts processor cycles from its start, across days, months and
// 2038 (where a 32-bit time_t would end).
TEST_F(PortDevices, ClockAdvancesWithEmulatedTime) {
  auto time = [] {
    uint8_t r[13];
    for (int i = 0; i < 13; ++i) {
      PortWrite(0xB4, static_cast<uint8_t>(i));
      r[i] = PortRead(0xB5) & 0x0F;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d-%d%d-%d%d %d%d:%d%d:%d%d day %d", 1980 + r[12] * 10 + r[11], r[10], r[9], r[8],
                  r[7], r[5], r[4], r[3], r[2], r[1], r[0], r[6]);
    return std::string(text);
  };
  constexpr uint32_t second = 3579545;
  ASSERT_TRUE(RtcFixTime("2038-01-19T03:14:07"));  // the last second of a 32-bit time_t, a Tuesday
  EXPECT_EQ(time(), "2038-01-19 03:14:07 day 2");
  RtcAdvance(second - 1);
  EXPECT_EQ(time(), "2038-01-19 03:14:07 day 2") << "one cycle short of a second";
  RtcAdvance(1);
  EXPECT_EQ(time(), "2038-01-19 03:14:08 day 2");
  ASSERT_TRUE(RtcFixTime("2040-02-29T23:59:59"));  // a leap day, a Wednesday
  RtcAdvance(second);
  EXPECT_EQ(time(), "2040-03-01 00:00:00 day 4");
  ASSERT_TRUE(RtcFixTime("2040-02-29T23:59:59"));
  EXPECT_EQ(time(), "2040-02-29 23:59:59 day 3") << "a new start counts from 0 again";
}

TEST_F(PortDevices, ClockBlocksOneToThreeAreCmosAndOnlyTwoAndThreeAreSaved) {
  const struct {
    uint8_t mode;
    bool dirty;
  } cases[] = {{1, false}, {2, true}, {3, true}, {0x0E, true}};
  for (const auto& c : cases) {
    cmosDirty = false;
    PortWrite(0xB4, 13);
    PortWrite(0xB5, c.mode);
    EXPECT_EQ(PortRead(0xB5), c.mode | 0xF0);
    PortWrite(0xB4, 0x25);  // register 5: the select keeps only 4 bits
    PortWrite(0xB5, 0x0A);
    EXPECT_EQ(cmos[(c.mode & 3) * 13 + 5], 0x0A);
    EXPECT_EQ(PortRead(0xB5), 0xFA);
    EXPECT_EQ(cmosDirty, c.dirty) << int(c.mode);
  }
  for (const uint8_t r : {14, 15}) {
    PortWrite(0xB4, r);
    PortWrite(0xB5, 0x00);
    EXPECT_EQ(PortRead(0xB5), 0xFF);
  }
}

TEST_F(PortDevices, KanjiReadsThirtyTwoBytesPerCharacterAndStartsOver) {
  PortWrite(0xD9, 0x3F);
  EXPECT_EQ(PortRead(0xD9), 0xFF) << "no kanji ROM";
  std::vector<uint8_t> kanji(131072);
  for (size_t i = 0; i < kanji.size(); ++i) kanji[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  kanjiRom = kanji.data();
  Out(0xD8, {0x3F});
  Out(0xD9, {0x3F});
  EXPECT_EQ(kanjiAddress, 0x1FFE0u);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(PortRead(0xD9), kanji[0x1FFE0 + i]) << i;
  EXPECT_EQ(PortRead(0xD9), kanji[0x1FFE0]);
  Out(0xD8, {0xC1});  // the high bits of each half are ignored
  EXPECT_EQ(kanjiAddress, 0x1F820u);
  EXPECT_EQ(kanjiCounter, 0);
  Out(0xD9, {0x02});
  EXPECT_EQ(kanjiAddress, 0x01020u);
}

TEST_F(PortDevices, MapperPortsSelectAndReadBackSegments) {
  const struct {
    int ramPages;
    uint8_t port, value, readBack;
  } cases[] = {{16, 0xFE, 0x21, 0xF1}, {32, 0xFD, 0x07, 0xE7}, {256, 0xFC, 0x9C, 0x9C}, {4, 0xFF, 0xFE, 0xFE}};
  for (const auto& c : cases) {
    SetUpBus(c.ramPages);
    PortWrite(c.port, c.value);
    EXPECT_EQ(PortRead(c.port), c.readBack) << c.ramPages;
  }
  SetUpBus(16);
  EXPECT_EQ(PortRead(0xFC), 0xF3);  // reset segments 3, 2, 1, 0
  EXPECT_EQ(PortRead(0xFF), 0xF0);
}

TEST_F(PortDevices, PrinterBytesGoToThePrinterStreamAndUnlistedPortsReadFF) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  printerStream = stream;
  Out(0x91, {'O', 'K', '\n'});
  EXPECT_EQ(PortRead(0x90), 0xFD);
  std::rewind(stream);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 3u);
  EXPECT_STREQ(text, "OK\n");
  std::fclose(stream);
  printerStream = nullptr;

  for (const uint8_t port : {0x00, 0x7C, 0x7D, 0x9A, 0x9B, 0xA0, 0xA1, 0xB4, 0xD8, 0xF0})
    EXPECT_EQ(PortRead(port), 0xFF) << int{port};
  machineConfig.msxAudioEnabled = 0;
  EXPECT_EQ(PortRead(0x04), 0xFF);
  EXPECT_EQ(PortRead(0xC0), 0xFF);
  machineConfig.msxAudioEnabled = 1;
  EXPECT_EQ(PortRead(0x04), 0x02);
  EXPECT_EQ(PortRead(0x05), 0x00);
  PortWrite(0x7C, 0x30);
  EXPECT_EQ(opllPorts[OpllAddressByte], 0x30);
}

}  // namespace
