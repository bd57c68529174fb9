// SHA-1 (FIPS 180-4) of a byte string, for naming images in the settings
// file. Neither library the core links (zlib, libpng) offers one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Sha1 {
  uint32_t state[5];
  uint64_t length;  // bytes so far
  uint8_t block[64];
  size_t filled;
};

void Sha1Start(Sha1& sha);
void Sha1Add(Sha1& sha, const uint8_t* data, size_t size);
// The digest as 40 lower-case hexadecimal digits.
std::string Sha1Finish(Sha1& sha);
