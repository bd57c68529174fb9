// Cycle tables of every opcode group and the flag tables, all built at
// compile time.
#include "cpu/z80_internal.h"

namespace {

using ByteTable = std::array<uint8_t, 256>;

constexpr ByteTable MakeSignZero() {
  ByteTable t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((v == 0 ? FlagZ : 0) | (v & 0x80));
  return t;
}

constexpr bool EvenParity(int v) {
  int ones = 0;
  for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
  return (ones & 1) == 0;
}

constexpr ByteTable MakeSignZeroParity() {
  ByteTable t = MakeSignZero();
  for (int v = 0; v < 256; ++v)
    if (EvenParity(v)) t[v] |= FlagPV;
  return t;
}

// Indexed by A + 256 C + 512 H + 1024 N; the new A in the high byte, F low.
constexpr std::array<uint16_t, 2048> MakeDecimalAdjust() {
  std::array<uint16_t, 2048> t{};
  for (int index = 0; index < 2048; ++index) {
    const int a = index & 0xFF, c = (index >> 8) & 1, h = (index >> 9) & 1, n = (index >> 10) & 1;
    int correction = 0, newC = c;
    if (h || (a & 0x0F) > 9) correction |= 0x06;
    if (c || a > 0x99) {
      correction |= 0x60;
      newC = 1;
    }
    const int result = (n ? a - correction : a + correction) & 0xFF;
    const int newH = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
    const int f = (result & 0xA8) | (result == 0 ? FlagZ : 0) | (EvenParity(result) ? FlagPV : 0) | newH * FlagH |
                  n * FlagN | newC;
    t[index] = static_cast<uint16_t>(result << 8 | f);
  }
  return t;
}

constexpr ByteTable MakeIncrementFlags() {
  ByteTable t = MakeSignZero();
  for (int r = 0; r < 256; ++r) {
    if ((r & 0x0F) == 0) t[r] |= FlagH;
    if (r == 0x80) t[r] |= FlagPV;  // operand was 0x7F
  }
  return t;
}

constexpr ByteTable MakeDecrementFlags() {
  ByteTable t = MakeSignZero();
  for (int r = 0; r < 256; ++r) {
    t[r] |= FlagN;
    if ((r & 0x0F) == 0x0F) t[r] |= FlagH;  // operand's low nibble was 0
    if (r == 0x7F) t[r] |= FlagPV;          // operand was 0x80
  }
  return t;
}

constexpr ByteTable MakeCbCycles() {
  ByteTable t{};
  for (int op = 0; op < 256; ++op) t[op] = (op & 7) != 6 ? 8 : (op >= 0x40 && op < 0x80) ? 12 : 15;
  return t;
}

constexpr ByteTable MakeEdCycles() {
  ByteTable t{};
  struct Entry {
    uint8_t op, cycles;
  };
  constexpr Entry entries[] = {
      {0x40, 12}, {0x41, 12}, {0x42, 15}, {0x43, 20}, {0x44, 8},  {0x45, 14}, {0x46, 8},  {0x47, 9},  {0x48, 12},
      {0x49, 12}, {0x4A, 15}, {0x4B, 20}, {0x4D, 14}, {0x4F, 9},  {0x50, 12}, {0x51, 12}, {0x52, 15}, {0x53, 20},
      {0x56, 8},  {0x57, 9},  {0x58, 12}, {0x59, 12}, {0x5A, 15}, {0x5B, 20}, {0x5E, 8},  {0x5F, 9},  {0x60, 12},
      {0x61, 12}, {0x62, 15}, {0x63, 20}, {0x67, 18}, {0x68, 12}, {0x69, 12}, {0x6A, 15}, {0x6B, 20}, {0x6F, 18},
      {0x70, 12}, {0x72, 15}, {0x73, 20}, {0x78, 12}, {0x79, 12}, {0x7A, 15}, {0x7B, 20}, {0xA0, 16}, {0xA1, 16},
      {0xA2, 16}, {0xA3, 16}, {0xA8, 16}, {0xA9, 16}, {0xAA, 16}, {0xAB, 16}};
  for (const Entry& e : entries) t[e.op] = e.cycles;
  return t;
}

constexpr ByteTable MakeIndexCycles() {
  ByteTable t{};
  for (int op : {0x09, 0x19, 0x29, 0x39, 0xE5}) t[op] = 15;
  for (int op : {0x21, 0xE1}) t[op] = 14;
  for (int op : {0x22, 0x2A}) t[op] = 20;
  for (int op : {0x23, 0x2B, 0xF9}) t[op] = 10;
  for (int op : {0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E}) t[op] = 9;
  for (int op : {0x34, 0x35, 0xE3}) t[op] = 23;
  t[0x36] = 19;
  t[0xE9] = 8;
  for (int op = 0x40; op < 0x80; ++op) {
    const int dst = (op >> 3) & 7, src = op & 7;
    if (src == 6 || dst == 6)
      t[op] = 19;  // (IX+d) forms, and 76
    else if (dst == 4 || dst == 5 || src == 4 || src == 5)
      t[op] = 9;  // IXh or IXl
  }
  for (int op = 0x80; op < 0xC0; ++op) {
    const int src = op & 7;
    if (src == 6)
      t[op] = 19;
    else if (src == 4 || src == 5)
      t[op] = 9;
  }
  return t;
}

constexpr ByteTable MakeIndexBitCycles() {
  ByteTable t{};
  for (int op = 0; op < 256; ++op) t[op] = (op >= 0x40 && op < 0x80) ? 20 : (op & 7) == 6 ? 23 : 0;
  return t;
}

}  // namespace

extern const ByteTable CbCycleTable = MakeCbCycles();
extern const ByteTable EdCycleTable = MakeEdCycles();
extern const ByteTable IndexCycleTable = MakeIndexCycles();
extern const ByteTable IndexBitCycleTable = MakeIndexBitCycles();

extern const ByteTable SignZeroTable = MakeSignZero();
extern const ByteTable SignZeroParityTable = MakeSignZeroParity();
extern const std::array<uint16_t, 2048> DecimalAdjustTable = MakeDecimalAdjust();
extern const ByteTable IncrementFlagTable = MakeIncrementFlags();
extern const ByteTable DecrementFlagTable = MakeDecrementFlags();
