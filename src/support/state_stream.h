// The byte streams through which every subsystem writes and reads its part of
// a state file: little-endian numbers and raw bytes, appended on saving and
// taken in the same order on loading. A reader that runs out of bytes, or
// that a subsystem finds holding a value it cannot take, fails and keeps the
// first reason; every later read gives zeros.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class StateWriter {
 public:
  explicit StateWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put8(uint8_t value) { out_.push_back(value); }
  void Put16(uint16_t value) {
    Put8(static_cast<uint8_t>(value));
    Put8(static_cast<uint8_t>(value >> 8));
  }
  void Put32(uint32_t value) {
    Put16(static_cast<uint16_t>(value));
    Put16(static_cast<uint16_t>(value >> 16));
  }
  void Put64(uint64_t value) {
    Put32(static_cast<uint32_t>(value));
    Put32(static_cast<uint32_t>(value >> 32));
  }
  void PutSigned(int32_t value) { Put32(static_cast<uint32_t>(value)); }
  void PutBool(bool value) { Put8(value ? 1 : 0); }
  void PutBytes(const void* bytes, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out_.insert(out_.end(), p, p + count);
  }
  size_t Size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

class StateReader {
 public:
  // `version`: the version of the part being read, for a reader of older ones.
  StateReader(const uint8_t* bytes, size_t count, uint16_t version = 1)
      : at_(bytes), end_(bytes + count), version_(version) {}
  uint16_t Version() const { return version_; }
  uint8_t Get8() {
    if (!Have(1)) return 0;
    return *at_++;
  }
  uint16_t Get16() {
    const uint16_t low = Get8();
    return static_cast<uint16_t>(low | Get8() << 8);
  }
  uint32_t Get32() {
    const uint32_t low = Get16();
    return low | static_cast<uint32_t>(Get16()) << 16;
  }
  uint64_t Get64() {
    const uint64_t low = Get32();
    return low | static_cast<uint64_t>(Get32()) << 32;
  }
  int32_t GetSigned() { return static_cast<int32_t>(Get32()); }
  bool GetBool() { return Get8() != 0; }
  void GetBytes(void* bytes, size_t count);
  // A number that must lie in [low, high]; outside it the reader fails.
  uint32_t GetInRange(uint32_t low, uint32_t high, const char* what);
  int32_t GetSignedInRange(int32_t low, int32_t high, const char* what);

  // Marks the stream as unusable; the first reason is kept.
  void Fail(const char* reason);
  bool Ok() const { return !reason_; }
  const char* Reason() const { return reason_; }
  size_t Left() const { return static_cast<size_t>(end_ - at_); }

 private:
  bool Have(size_t count);
  const uint8_t* at_;
  const uint8_t* end_;
  uint16_t version_;
  const char* reason_ = nullptr;
};

// CRC-32 (the polynomial of zip and PNG) of count bytes.
uint32_t Crc32(const uint8_t* bytes, size_t count);
