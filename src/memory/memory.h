// Slots, pages and the processor's memory entry points.
#pragma once
#include <cstdint>

constexpr int PageSize = 0x2000;     // 8 KB page of the slot map
constexpr int SegmentSize = 0x4000;  // 16 KB RAM segment / processor page

// slotMap[primary][secondary][8 KB page]
extern uint8_t* slotMap[4][4][8];
extern uint8_t* readPages[8];
// Each read page's address less the page's own start, as an integer, so
// that a read is one indexed load: readBases[address >> 13] + address. A
// ninth entry shows page 0 again at 10000h: the processor loop steps its
// program counter past FFFFh within an instruction and wraps it only at the
// next opcode fetch.
extern uintptr_t readBases[9];
extern bool pageWritable[4];
extern uint8_t primarySlot[4];
extern uint8_t secondarySlot[4];
extern uint8_t primarySlotRegister;
extern uint8_t subslotRegister;
extern uint8_t* ramData;
extern uint8_t ramSegmentMask;
extern uint8_t ramSegments[4];
extern uint8_t* emptyPage;  // 16 KB of 0xFF

// A read at an address held in a full register, below 0x10004 (the
// processor's program counter, at most three bytes past FFFFh): no
// narrowing before the page lookup. Its value comes widened to an index
// (an opcode to dispatch on): the load itself zero-extends, so no second
// extension follows it.
inline uint32_t MemoryReadIndex(uint32_t address) {
  if (address == 0xFFFF && primarySlot[3] == 3) return static_cast<uint8_t>(~subslotRegister);
  return *reinterpret_cast<const uint8_t*>(readBases[address >> 13] + address);
}
inline uint8_t MemoryReadWide(uint32_t address) { return static_cast<uint8_t>(MemoryReadIndex(address)); }
inline uint8_t MemoryRead(uint16_t address) { return MemoryReadWide(address); }

// Shows data (an 8 KB page) at the processor's 8 KB page `page`.
inline void MapReadPage(int page, uint8_t* data) {
  readPages[page] = data;
  readBases[page] = reinterpret_cast<uintptr_t>(data) - static_cast<uintptr_t>(page) * PageSize;
  if (page == 0) readBases[8] = readBases[0] - 0x10000;
}

void MemoryWrite(uint16_t address, uint8_t value);
// Where writes that reach no RAM go: the cartridge mappers, installed by the
// machine at start-up. Empty: such writes are dropped.
extern void (*cartridgeWriteHook)(uint16_t address, uint8_t value);
void SetPrimarySlots(uint8_t value);
void SetSubslotRegister(uint8_t value);
void SetRamSegment(int page, uint8_t value);
// RAM mapper read-back of port 0xFC + page.
uint8_t RamSegmentReadBack(int page);
// The reset state of the memory map; start-up also clears the cached slot
// register values (resetSlotRegisters).
void MemoryMapReset(bool resetSlotRegisters);
// Recomputes readPages and pageWritable of one 16 KB page from the slot map.
void RefreshPage(int page);
