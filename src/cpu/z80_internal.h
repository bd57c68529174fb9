// Shared pieces of the instruction groups: cycle and flag tables, operand
// fetch, stack and the arithmetic with its flag rules. Private to src/cpu.
#pragma once
#include <array>
#include <cstdint>

#include "cpu/z80.h"
#include "memory/memory.h"

// Cycles of the main group, known at compile time: each instruction of the
// processor loop charges its own as a constant.
// clang-format off
inline constexpr std::array<uint8_t, 256> MainCycleTable = {
    4, 10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7, 4,   // 0
    8, 10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7, 4,   // 1
    7, 10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7, 4,   // 2
    7, 10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7, 4,   // 3
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 4
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 5
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 6
    7, 7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7, 4,   // 7
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 8
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 9
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // A
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // B
    5, 10, 10, 10, 10, 11, 7,  11, 5,  10, 10, 0,  10, 17, 7, 11,  // C
    5, 10, 10, 11, 10, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7, 11,  // D
    5, 10, 10, 19, 10, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7, 11,  // E
    5, 10, 10, 4,  10, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7, 11,  // F
};
// clang-format on
extern const std::array<uint8_t, 256> CbCycleTable;
extern const std::array<uint8_t, 256> EdCycleTable;
extern const std::array<uint8_t, 256> IndexCycleTable;
extern const std::array<uint8_t, 256> IndexBitCycleTable;

extern const std::array<uint8_t, 256> SignZeroTable;
extern const std::array<uint8_t, 256> SignZeroParityTable;
extern const std::array<uint16_t, 2048> DecimalAdjustTable;
// Flags of INC and DEC on 8 bits indexed by the result (carry not included).
extern const std::array<uint8_t, 256> IncrementFlagTable;
extern const std::array<uint8_t, 256> DecrementFlagTable;

// The prefix groups. The index group returns -1 when it executed the
// instruction, or the second byte when that byte names no index register and
// runs as the main-group opcode (the caller charges and executes it).
void ExecuteCbGroup(Z80State& s);
void ExecuteEdGroup(Z80State& s);
int ExecuteIndexGroup(Z80State& s, RegisterPair& index);

// The shift and rotate operations of the CB group, selected by bits 3-5 of
// the opcode; sets F.
uint8_t ShiftOperation(Z80State& s, int operation, uint8_t v);

inline uint8_t InPort(uint8_t port) { return processorHooks.portRead(port); }
inline void OutPort(uint8_t port, uint8_t value) { processorHooks.portWrite(port, value); }

// Registers 0-7 of an opcode's register field (B, C, D, E, H, L, -, A); 6
// is (HL) and is never asked for here.
inline uint8_t& Register(Z80State& s, int index) {
  switch (index) {
    case 0: return s.bc.high;
    case 1: return s.bc.low;
    case 2: return s.de.high;
    case 3: return s.de.low;
    case 4: return s.hl.high;
    case 5: return s.hl.low;
    default: return s.af.high;
  }
}

inline uint8_t Fetch(Z80State& s) { return MemoryRead(s.pc.word++); }
inline uint16_t Fetch16(Z80State& s) {
  const uint8_t low = Fetch(s);
  return static_cast<uint16_t>(low | Fetch(s) << 8);
}
inline uint16_t Read16(uint16_t address) {
  const uint8_t low = MemoryRead(address);
  return static_cast<uint16_t>(low | MemoryRead(static_cast<uint16_t>(address + 1)) << 8);
}
inline void Write16(uint16_t address, uint16_t value) {
  MemoryWrite(address, static_cast<uint8_t>(value));
  MemoryWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
inline void Push(Z80State& s, uint16_t value) {
  MemoryWrite(--s.sp.word, static_cast<uint8_t>(value >> 8));
  MemoryWrite(--s.sp.word, static_cast<uint8_t>(value));
}
inline uint16_t Pop(Z80State& s) {
  const uint8_t low = MemoryRead(s.sp.word++);
  return static_cast<uint16_t>(low | MemoryRead(s.sp.word++) << 8);
}
// Signed displacement operand; returns the effective address base + d.
inline uint16_t FetchIndexed(Z80State& s, uint16_t base) {
  return static_cast<uint16_t>(base + static_cast<int8_t>(Fetch(s)));
}

// 8-bit arithmetic and logic on A. Bits 5 and 3 of F are always 0.
inline void Add8(Z80State& s, uint8_t v, int carry) {
  const int a = s.af.high;
  const int r = a + v + carry;
  s.af.low = static_cast<uint8_t>(SignZeroTable[r & 0xFF] | ((a ^ v ^ r) & FlagH) | (((a ^ ~v) & (a ^ r) & 0x80) >> 5) |
                                  (r >> 8));
  s.af.high = static_cast<uint8_t>(r);
}
inline uint8_t Subtract8(Z80State& s, uint8_t v, int carry) {
  const int a = s.af.high;
  const int r = a - v - carry;
  s.af.low = static_cast<uint8_t>(SignZeroTable[r & 0xFF] | ((a ^ v ^ r) & FlagH) | (((a ^ v) & (a ^ r) & 0x80) >> 5) |
                                  FlagN | ((r >> 8) & FlagC));
  return static_cast<uint8_t>(r);
}
inline void And8(Z80State& s, uint8_t v) {
  s.af.high &= v;
  s.af.low = SignZeroParityTable[s.af.high] | FlagH;
}
inline void Or8(Z80State& s, uint8_t v) {
  s.af.high |= v;
  s.af.low = SignZeroParityTable[s.af.high];
}
inline void Xor8(Z80State& s, uint8_t v) {
  s.af.high ^= v;
  s.af.low = SignZeroParityTable[s.af.high];
}
// ADD, ADC, SUB, SBC, AND, XOR, OR, CP selected by bits 3-5 of the opcode.
inline void Alu8(Z80State& s, int operation, uint8_t v) {
  switch (operation) {
    case 0: Add8(s, v, 0); break;
    case 1: Add8(s, v, s.af.low & FlagC); break;
    case 2: s.af.high = Subtract8(s, v, 0); break;
    case 3: s.af.high = Subtract8(s, v, s.af.low & FlagC); break;
    case 4: And8(s, v); break;
    case 5: Xor8(s, v); break;
    case 6: Or8(s, v); break;
    default: Subtract8(s, v, 0); break;
  }
}
inline uint8_t Increment8(Z80State& s, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  s.af.low = static_cast<uint8_t>((s.af.low & FlagC) | IncrementFlagTable[r]);
  return r;
}
inline uint8_t Decrement8(Z80State& s, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  s.af.low = static_cast<uint8_t>((s.af.low & FlagC) | DecrementFlagTable[r]);
  return r;
}

// 16-bit arithmetic. ADD keeps S, Z, bits 5 and 3 and P/V.
inline uint16_t Add16(Z80State& s, uint16_t a, uint16_t b) {
  const int r = a + b;
  s.af.low = static_cast<uint8_t>((s.af.low & (FlagS | FlagZ | FlagY | FlagX | FlagPV)) | (((a ^ b ^ r) >> 8) & FlagH) |
                                  (r >> 16));
  return static_cast<uint16_t>(r);
}
inline uint16_t AddWithCarry16(Z80State& s, uint16_t a, uint16_t b) {
  const int r = a + b + (s.af.low & FlagC);
  const uint16_t r16 = static_cast<uint16_t>(r);
  s.af.low = static_cast<uint8_t>(((r16 >> 8) & FlagS) | (r16 == 0 ? FlagZ : 0) | (((a ^ b ^ r) >> 8) & FlagH) |
                                  (((a ^ ~b) & (a ^ r) & 0x8000) >> 13) | (r >> 16));
  return r16;
}
inline uint16_t SubtractWithCarry16(Z80State& s, uint16_t a, uint16_t b) {
  const int r = a - b - (s.af.low & FlagC);
  const uint16_t r16 = static_cast<uint16_t>(r);
  s.af.low = static_cast<uint8_t>(((r16 >> 8) & FlagS) | (r16 == 0 ? FlagZ : 0) | (((a ^ b ^ r) >> 8) & FlagH) |
                                  (((a ^ b) & (a ^ r) & 0x8000) >> 13) | FlagN | ((r >> 16) & FlagC));
  return r16;
}

// BIT b,v: Z and P/V set when the bit is 0, S only for bit 7 set; C kept.
inline void TestBit(Z80State& s, int bit, uint8_t v) {
  s.af.low = static_cast<uint8_t>(SignZeroParityTable[v & (1 << bit)] | FlagH | (s.af.low & FlagC));
}
