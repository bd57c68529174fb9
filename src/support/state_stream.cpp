#include "support/state_stream.h"

#include <array>
#include <cstring>

void StateReader::GetBytes(void* bytes, size_t count) {
  // A part of no bytes has no buffer: memcpy must not see its null pointer.
  if (count == 0) return;
  if (!Have(count)) {
    std::memset(bytes, 0, count);
    return;
  }
  std::memcpy(bytes, at_, count);
  at_ += count;
}

namespace {

// A value read from a state, or `low` with the reader failed when it is
// outside [low, high].
template <typename T>
T Checked(StateReader& in, T value, T low, T high, const char* what) {
  if (value >= low && value <= high) return value;
  in.Fail(what);
  return low;
}

}  // namespace

uint32_t StateReader::GetInRange(uint32_t low, uint32_t high, const char* what) {
  return Checked(*this, Get32(), low, high, what);
}

int32_t StateReader::GetSignedInRange(int32_t low, int32_t high, const char* what) {
  return Checked(*this, GetSigned(), low, high, what);
}

void StateReader::Fail(const char* reason) {
  if (!reason_) reason_ = reason;
  at_ = end_;
}

bool StateReader::Have(size_t count) {
  if (Left() >= count && !reason_) return true;
  Fail("ends early");
  return false;
}

namespace {

constexpr std::array<uint32_t, 256> BuildCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CrcTable = BuildCrcTable();

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}
