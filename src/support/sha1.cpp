#include "support/sha1.h"

#include <cstdio>

namespace {

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void Compress(Sha1& sha, const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           block[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = sha.state[0], b = sha.state[1], c = sha.state[2], d = sha.state[3], e = sha.state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t next = Rotate(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = next;
  }
  sha.state[0] += a;
  sha.state[1] += b;
  sha.state[2] += c;
  sha.state[3] += d;
  sha.state[4] += e;
}

}  // namespace

void Sha1Start(Sha1& sha) { sha = Sha1{{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, 0, {}, 0}; }

void Sha1Add(Sha1& sha, const uint8_t* data, size_t size) {
  sha.length += size;
  while (size) {
    const size_t take = size < 64 - sha.filled ? size : 64 - sha.filled;
    for (size_t i = 0; i < take; ++i) sha.block[sha.filled + i] = data[i];
    sha.filled += take;
    data += take;
    size -= take;
    if (sha.filled == 64) {
      Compress(sha, sha.block);
      sha.filled = 0;
    }
  }
}

std::string Sha1Finish(Sha1& sha) {
  const uint64_t bits = sha.length * 8;
  const uint8_t one = 0x80, zero = 0;
  Sha1Add(sha, &one, 1);
  while (sha.filled != 56) Sha1Add(sha, &zero, 1);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Sha1Add(sha, tail, 8);
  char text[41];
  for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(sha.state[i]));
  return std::string(text, 40);
}
