// Slots, the secondary-slot register and the RAM mapper as the processor sees them.
#include <gtest/gtest.h>

#include "bus_fixture.h"

namespace {

using Memory = BusTest;

// Selects slot 3-2 (RAM) in every page, as the BIOS does once it found RAM.
void AllRam() {
  SetPrimarySlots(0xFF);
  MemoryWrite(0xFFFF, 0xAA);
}

TEST_F(Memory, ResetShowsTheBiosBelowAndNothingAbove) {
  EXPECT_EQ(MemoryRead(0x0000), 0xB0);
  EXPECT_EQ(MemoryRead(0x2000), 0xB1);
  EXPECT_EQ(MemoryRead(0x6000), 0xB3);
  for (uint32_t address = 0x8000; address <= 0xFFFF; address += 0x0FFF) EXPECT_EQ(MemoryRead(address), 0xFF);
  EXPECT_EQ(MemoryRead(0xFFFF), 0xFF);
  MemoryWrite(0xC000, 0x12);  // no RAM visible: ignored
  EXPECT_EQ(MemoryRead(0xC000), 0xFF);
  for (int page = 0; page < 4; ++page) EXPECT_FALSE(pageWritable[page]);
  const uint8_t segments[4] = {3, 2, 1, 0};
  for (int page = 0; page < 4; ++page) EXPECT_EQ(ramSegments[page], segments[page]);
  EXPECT_EQ(slotMap[3][2][0], ramData + 3 * SegmentSize);
  EXPECT_EQ(slotMap[3][2][7], ramData + PageSize);
}

TEST_F(Memory, SecondarySlotRegisterIsReadInvertedAndHidesTheRamUnderIt) {
  AllRam();
  MemoryWrite(0xBFFF, 0x77);  // page 2 shows segment 1
  PortWrite(0xFE, 0);         // page 2: segment 0, the one page 3 shows
  EXPECT_EQ(MemoryRead(0xBFFF), 0xFF);
  MemoryWrite(0xFFFF, 0xA5);
  EXPECT_EQ(MemoryRead(0xFFFF), 0x5A);
  EXPECT_EQ(ram[0x3FFF], 0xFF);
  EXPECT_EQ(subslotRegister, 0xA5);
  EXPECT_EQ(MemoryRead(0xBFFF), 0xFF) << "the RAM byte under 0xFFFF keeps its value";
  for (int page = 0; page < 4; ++page) EXPECT_EQ(secondarySlot[page], (0xA5 >> (2 * page)) & 3);

  // Slot 0 in page 3: no register there, and the empty page ignores the write.
  SetPrimarySlots(0x3F);
  EXPECT_EQ(MemoryRead(0xFFFF), 0xFF);
  MemoryWrite(0xFFFF, 0x00);
  EXPECT_EQ(subslotRegister, 0xA5);
}

TEST_F(Memory, TheSameSecondarySlotValueTwiceChangesNothing) {
  SetPrimarySlots(0xC0);      // slot 3 only in page 3
  MemoryWrite(0xFFFF, 0xAA);  // every page of slot 3 selects 3-2
  EXPECT_EQ(secondarySlot[0], 2);
  secondarySlot[0] = 0;  // stands for a state the write would repair
  MemoryWrite(0xFFFF, 0xAA);
  EXPECT_EQ(secondarySlot[0], 0) << "an equal value is ignored";
  SetPrimarySlots(0xFF);
  MemoryWrite(0xFFFF, 0xAA);
  EXPECT_EQ(secondarySlot[0], 0);
  EXPECT_EQ(readPages[0], slotMap[3][0][0]);
}

TEST_F(Memory, RamWritesGoStraightToTheVisibleSegment) {
  AllRam();
  for (int page = 0; page < 4; ++page) EXPECT_TRUE(pageWritable[page]);
  MemoryWrite(0x0123, 0x42);
  EXPECT_EQ(ramData[3 * SegmentSize + 0x0123], 0x42);
  MemoryWrite(0x7FFE, 0x43);
  EXPECT_EQ(ramData[2 * SegmentSize + 0x3FFE], 0x43);
  MemoryWrite(0xFFFE, 0x44);
  EXPECT_EQ(ramData[0x3FFE], 0x44);
  EXPECT_EQ(MemoryRead(0xFFFE), 0x44);
}

TEST_F(Memory, SegmentChangeOfAHiddenPageShowsOnceThePageIsSelected) {
  SetUpBus(16);
  ramData[5 * SegmentSize + 0x10] = 0x55;
  PortWrite(0xFE, 0x25);  // segment 5 for page 2, which shows slot 0
  EXPECT_EQ(MemoryRead(0x8010), 0xFF);
  EXPECT_EQ(slotMap[3][2][4], ramData + 5 * SegmentSize);
  EXPECT_FALSE(pageWritable[2]);
  SetPrimarySlots(0xF0);
  MemoryWrite(0xFFFF, 0x20);
  EXPECT_EQ(MemoryRead(0x8010), 0x55);
  EXPECT_TRUE(pageWritable[2]);
  PortWrite(0xFE, 0x06);
  EXPECT_EQ(MemoryRead(0x8010), 0xFF) << "segment 6, still fresh";
  EXPECT_EQ(PortRead(0xFE), 0xF6);
}

TEST_F(Memory, MachineResetKeepsTheCachedSlotRegisters) {
  AllRam();
  MemoryMapReset(false);
  EXPECT_EQ(primarySlot[3], 0);
  EXPECT_EQ(primarySlotRegister, 0xFF);
  EXPECT_EQ(subslotRegister, 0xAA);
  MemoryMapReset(true);
  EXPECT_EQ(primarySlotRegister, 0);
  EXPECT_EQ(subslotRegister, 0);
}

}  // namespace
