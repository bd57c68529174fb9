// The noise shift registers of the PSG and the OPLL: each step shifts right
// and, when the bit shifted out is 1, XORs Feedback in (the feedback given
// as it stands before the shift). Many steps at once go a byte at a time:
// the eight bits shifted out of a byte are its own low eight (the feedback
// reaches bit 0 only after more than eight steps), so what they feed back
// depends on the low byte alone and comes from a table.
#pragma once
#include <array>
#include <cstdint>

template <uint32_t Feedback>
struct NoiseRegister {
  static_assert((Feedback & 0x1FF) == 0, "the feedback must not reach bit 0 within eight steps");

  static constexpr uint32_t Step(uint32_t value) { return ((value & 1) ? value ^ Feedback : value) >> 1; }

  static constexpr std::array<uint32_t, 256> ByteSteps() {
    std::array<uint32_t, 256> table{};
    for (uint32_t low = 0; low < 256; ++low) {
      uint32_t value = low;
      for (int i = 0; i < 8; ++i) value = Step(value);
      table[low] = value;
    }
    return table;
  }
  static constexpr std::array<uint32_t, 256> byteSteps = ByteSteps();

  // `count` steps.
  static uint32_t Steps(uint32_t value, uint32_t count) {
    for (; count >= 8; count -= 8) value = (value >> 8) ^ byteSteps[value & 0xFF];
    for (; count > 0; --count) value = Step(value);
    return value;
  }
};
