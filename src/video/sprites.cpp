// The two sprite engines: sprite mode 1 drawn over a finished line (modes
// 1-3) and sprite mode 2 resolved into a colour line that the renderers of
// modes 4-8 and the YJK display lay over their pixels.
#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "video/render_common.h"

namespace {
bool SpritesDisabled() { return (vdp.registers[8] & 0x02) != 0; }
int SpriteSize() { return (vdp.registers[1] & 0x02) ? 16 : 8; }

// Where the sprite patterns are read, copied once per line: the drawing
// loops' wide pixel stores may alias anything, and would have the VDP
// record read again for every sprite.
struct SpritePatternTable {
  const uint8_t* vram;
  uint32_t vramMask, base;
};
SpritePatternTable PatternTable() { return {vdp.vram, vdp.vramSize - 1, vdp.spritePatterns}; }

// The pattern row of a sprite, left byte in bits 15-8, right byte (16 x 16
// sprites only) in bits 7-0.
uint32_t SpriteRowBits(const SpritePatternTable& table, int pattern, int row, int size) {
  if (size == 16) pattern &= 0xFC;
  const uint32_t base = table.base + static_cast<uint32_t>(pattern) * 8 + row;
  uint32_t bits = static_cast<uint32_t>(table.vram[base & table.vramMask]) << 8;
  if (size == 16) bits |= table.vram[(base + 16) & table.vramMask];
  return bits;
}

// The 128 bytes of the sprite attribute table (Y, X, pattern, colour).
const uint8_t* SpriteAttributes(uint8_t* scratch) { return VramSpan(vdp.spriteAttributes, 128, scratch); }

// Sprites on line y of the attribute table, scanned from sprite 0 until the
// end marker, sprite 31 or the per-line limit. Stores the sprite numbers and
// their top lines (Y'), returns how many. One copy per sprite mode, each
// built into its caller.
template <int endMarker, int limit>
int FindSprites(const uint8_t* attributes, int y, int size, int scroll, int* numbers, int* tops) {
  const uint8_t base = static_cast<uint8_t>(y - 1 + scroll);
  int count = 0;
  // A sprite is on the line when the exact test below holds; the candidate
  // test (its line distance y - 1 - Y' taken modulo 256 is below the size)
  // lets through every sprite on the line, and the few that only wrap onto it.
#ifdef __SSE2__
  // Without branches: the end markers and the candidates of all 32 sprites,
  // then only the candidates before the first end marker, in order.
  uint32_t candidates = 0, ends = 0;
  // The 32 Y bytes (every fourth byte) packed into two vectors of 16.
  const __m128i low = _mm_set1_epi32(0xFF);
  __m128i words[8];
  for (int i = 0; i < 8; ++i)
    words[i] = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(attributes + 16 * i)), low);
  for (int half = 0; half < 2; ++half) {
    const __m128i* w = words + 4 * half;
    const __m128i ys = _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3]));
    const __m128i distance = _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(base)), ys);
    const __m128i near = _mm_cmpeq_epi8(_mm_min_epu8(distance, _mm_set1_epi8(static_cast<char>(size - 1))), distance);
    const __m128i end = _mm_cmpeq_epi8(ys, _mm_set1_epi8(static_cast<char>(endMarker)));
    candidates |= static_cast<uint32_t>(_mm_movemask_epi8(near)) << (16 * half);
    ends |= static_cast<uint32_t>(_mm_movemask_epi8(end)) << (16 * half);
  }
  candidates &= (ends & -ends) - 1;
  while (candidates && count < limit) {
    const int n = std::countr_zero(candidates);
    candidates &= candidates - 1;
    int top = (attributes[4 * n] - scroll) & 255;
    if (top > 256 - size) top -= 256;
    if (top < y && y <= top + size) {
      numbers[count] = n;
      tops[count] = top;
      ++count;
    }
  }
#else
  // One pass in order, up to the first end marker or the limit: most lines
  // end long before the 32nd sprite.
  for (int n = 0; n < 32 && count < limit; ++n) {
    const uint8_t spriteY = attributes[4 * n];
    if (spriteY == endMarker) break;
    if (static_cast<uint8_t>(base - spriteY) >= size) continue;
    int top = (spriteY - scroll) & 255;
    if (top > 256 - size) top -= 256;
    if (top < y && y <= top + size) {
      numbers[count] = n;
      tops[count] = top;
      ++count;
    }
  }
#endif
  return count;
}
}  // namespace

void DrawSpritesMode1(int y, uint16_t* pixels) {
  // Sprites disabled by R#8 bit 1 are not drawn, as in sprite mode 2.
  if (SpritesDisabled()) return;
  const int size = SpriteSize();
  uint8_t scratch[128];
  const uint8_t* attributes = SpriteAttributes(scratch);
  const SpritePatternTable table = PatternTable();
  int numbers[4], tops[4];
  int count = FindSprites<208, 4>(attributes, y, size, 0, numbers, tops);
  // Last found first, so that lower-numbered sprites cover higher ones.
  while (count-- > 0) {
    const uint8_t* attribute = attributes + 4 * numbers[count];
    const uint8_t colourByte = attribute[3];
    const int colour = colourByte & 15;
    if (colour == 0) continue;
    const int x = attribute[1] - ((colourByte & 0x80) ? 32 : 0);
    if (x <= -size) continue;
    const uint32_t bits = SpriteRowBits(table, attribute[2], y - tops[count] - 1, size);
    const uint16_t host = static_cast<uint16_t>(hostPalette[colour]);
    if (x >= 0 && x + size <= 256) {
#ifdef __SSE2__
      // Wholly on the screen: eight pixels at a time under the byte masks.
      const __m128i host8 = _mm_set1_epi16(static_cast<short>(host));
      for (int k = 0; k < size; k += 8) {
        const ByteMask& mask = byteMasks.byte[(bits >> (8 - k)) & 0xFF];
        __m128i* at = reinterpret_cast<__m128i*>(pixels + x + k);
        const __m128i old = _mm_loadu_si128(at);
        const __m128i set = _mm_load_si128(reinterpret_cast<const __m128i*>(mask.pixel));
        _mm_storeu_si128(at, _mm_xor_si128(old, _mm_and_si128(_mm_xor_si128(old, host8), set)));
      }
      continue;
#else
      // Wholly on the screen: four pixels at a time under the nibble masks.
      const uint64_t host4 = Replicate4(host);
      for (int k = 0; k < size; k += 4) {
        const uint64_t mask = nibbleMasks.mask[(bits >> (12 - k)) & 15];
        StoreFour(pixels + x + k, (LoadFour(pixels + x + k) & ~mask) | (host4 & mask));
      }
      continue;
#endif
    }
    // Only the pixels on the screen, without a branch on the pattern bits:
    // sprite patterns make that test unpredictable.
    const int first = x < 0 ? -x : 0;
    const int end = std::min(size, 256 - x);
    for (int k = first; k < end; ++k) {
      const uint16_t keep = ((bits << k) & 0x8000u) ? 0 : 0xFFFF;
      pixels[x + k] = static_cast<uint16_t>((pixels[x + k] & keep) | (host & ~keep));
    }
  }
}

int BuildSpriteLine(int line, uint8_t* buffer, SpriteSpan* span) {
  // The whole buffer, not only the shown bytes: a CC sprite off either edge
  // ORs onto the bytes beside the screen, which must not be left unset.
  std::memset(buffer, 0, spriteLineLength);
  int first = 256, end = 0;
  if (span) *span = SpriteSpan{};
  if (SpritesDisabled()) return 0;
  const int size = SpriteSize();
  uint8_t scratch[128];
  const uint8_t* attributes = SpriteAttributes(scratch);
  int numbers[8], tops[8];
  const int found = FindSprites<216, 8>(attributes, line, size, vdp.registers[23], numbers, tops);
  const SpritePatternTable table = PatternTable();
  // Last found first; a sprite is ORed onto what is built when the sprite
  // drawn just before it (the next higher-numbered one) has CC set.
  int carry = 0;
  for (int i = found - 1; i >= 0; --i) {
    const int n = numbers[i];
    const int row = line - tops[i] - 1;
    const uint8_t c = VramByte(vdp.spriteAttributes - 512 + 16 * n + row);
    const uint8_t colour = c & 15;
    if (colour != 0) {
      const uint8_t* attribute = attributes + 4 * n;
      const int offset = attribute[1] + ((c & 0x80) ? 0 : spriteLineLeft);
      first = std::min(first, std::max(offset - spriteLineLeft, 0));
      end = std::max(end, std::min(offset - spriteLineLeft + size, 256));
      uint8_t* start = buffer + offset;
      const uint32_t bits = SpriteRowBits(table, attribute[2], row, size);
      for (int k = 0; k < size; ++k)
        if (bits & (0x8000u >> k)) start[k] = carry ? (start[k] | colour) : colour;
    }
    carry = (c >> 6) & 1;
  }
  if (span && first < end) *span = SpriteSpan{first, end};
  return found;
}
