#include "memory/memory.h"

uint8_t* slotMap[4][4][8];
uint8_t* readPages[8];
uintptr_t readBases[9];
bool pageWritable[4];
uint8_t primarySlot[4];
uint8_t secondarySlot[4];
uint8_t primarySlotRegister;
uint8_t subslotRegister;
uint8_t* ramData;
uint8_t ramSegmentMask;
uint8_t ramSegments[4];
uint8_t* emptyPage;
void (*cartridgeWriteHook)(uint16_t address, uint8_t value);

void RefreshPage(int page) {
  const int slot = primarySlot[page];
  const int sub = slot == 3 ? secondarySlot[page] : 0;
  MapReadPage(2 * page, slotMap[slot][sub][2 * page]);
  MapReadPage(2 * page + 1, slotMap[slot][sub][2 * page + 1]);
  pageWritable[page] = slot == 3 && sub == 2 && slotMap[3][2][2 * page] != emptyPage;
}

void MemoryWrite(uint16_t address, uint8_t value) {
  if (address == 0xFFFF) {
    if (primarySlot[3] == 3)
      SetSubslotRegister(value);
    else if (pageWritable[3])
      readPages[7][0x1FFF] = value;
    return;
  }
  if (pageWritable[address >> 14]) {
    readPages[address >> 13][address & 0x1FFF] = value;
    return;
  }
  // Every write that reaches no RAM goes to the cartridges: their mappers
  // answer in 0x4000-0xBFFF, the NEO types' register repeats in all pages.
  if (cartridgeWriteHook) cartridgeWriteHook(address, value);
}

void SetPrimarySlots(uint8_t value) {
  primarySlotRegister = value;
  for (int page = 0; page < 4; ++page) {
    primarySlot[page] = (value >> (2 * page)) & 3;
    RefreshPage(page);
  }
}

void SetSubslotRegister(uint8_t value) {
  if (value == subslotRegister) return;
  subslotRegister = value;
  for (int page = 0; page < 4; ++page) {
    secondarySlot[page] = (value >> (2 * page)) & 3;
    if (primarySlot[page] == 3) RefreshPage(page);
  }
}

void SetRamSegment(int page, uint8_t value) {
  const uint8_t segment = value & ramSegmentMask;
  if (segment == ramSegments[page]) return;
  uint8_t* base = ramData + segment * SegmentSize;
  slotMap[3][2][2 * page] = base;
  slotMap[3][2][2 * page + 1] = base + PageSize;
  ramSegments[page] = segment;
  if (primarySlot[page] == 3 && secondarySlot[page] == 2) RefreshPage(page);
}

uint8_t RamSegmentReadBack(int page) { return ramSegments[page] | static_cast<uint8_t>(~ramSegmentMask); }

void MemoryMapReset(bool resetSlotRegisters) {
  for (int page = 0; page < 4; ++page) {
    const uint8_t segment = static_cast<uint8_t>((3 - page) & ramSegmentMask);
    uint8_t* base = ramData + segment * SegmentSize;
    slotMap[3][2][2 * page] = base;
    slotMap[3][2][2 * page + 1] = base + PageSize;
    ramSegments[page] = segment;
    primarySlot[page] = 0;
    secondarySlot[page] = 0;
  }
  for (int page = 0; page < 4; ++page) RefreshPage(page);
  if (resetSlotRegisters) {
    primarySlotRegister = 0;
    subslotRegister = 0;
  }
}
