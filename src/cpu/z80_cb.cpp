// The CB group: rotates and shifts, BIT, RES and SET on registers and (HL).
#include "cpu/z80_internal.h"

uint8_t ShiftOperation(Z80State& s, int operation, uint8_t v) {
  int r, carry;
  // clang-format off
  switch (operation) {
    case 0: carry = v >> 7; r = v << 1 | carry; break;                   // RLC
    case 1: carry = v & 1; r = v >> 1 | carry << 7; break;               // RRC
    case 2: carry = v >> 7; r = v << 1 | (s.af.low & FlagC); break;      // RL
    case 3: carry = v & 1; r = v >> 1 | (s.af.low & FlagC) << 7; break;  // RR
    case 4: carry = v >> 7; r = v << 1; break;                           // SLA
    case 5: carry = v & 1; r = v >> 1 | (v & 0x80); break;               // SRA
    case 6: carry = v >> 7; r = v << 1 | 1; break;                       // SLL
    default: carry = v & 1; r = v >> 1; break;                           // SRL
  }
  // clang-format on
  const uint8_t result = static_cast<uint8_t>(r);
  s.af.low = static_cast<uint8_t>(SignZeroParityTable[result] | carry);
  return result;
}

void ExecuteCbGroup(Z80State& s) {
  const int op = Fetch(s);
  s.cyclesLeft -= CbCycleTable[op] + processorM1Wait;  // the second opcode byte is an M1 cycle too
  const int z = op & 7, y = (op >> 3) & 7;
  if (z == 6) {
    const uint16_t address = s.hl.word;
    const uint8_t v = MemoryRead(address);
    switch (op >> 6) {
      case 0: MemoryWrite(address, ShiftOperation(s, y, v)); break;
      case 1: TestBit(s, y, v); break;
      case 2: MemoryWrite(address, static_cast<uint8_t>(v & ~(1 << y))); break;
      default: MemoryWrite(address, static_cast<uint8_t>(v | 1 << y)); break;
    }
    return;
  }
  uint8_t& r = Register(s, z);
  switch (op >> 6) {
    case 0: r = ShiftOperation(s, y, r); break;
    case 1: TestBit(s, y, r); break;
    case 2: r = static_cast<uint8_t>(r & ~(1 << y)); break;
    default: r = static_cast<uint8_t>(r | 1 << y); break;
  }
}
