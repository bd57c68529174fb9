// The MSX2+ YJK display: groups of four bytes share the colour difference J
// and K, each byte carries its own luminance Y. With attributes (YAE) a byte
// with bit 3 set is a palette colour instead.
#include "video/render_common.h"

namespace {
constexpr int groupBytes = 252;  // 63 groups; the image starts at pixel 4

// The conversion R = Y + J, G = Y + K, B = (5Y - 2J - K) / 4, each clamped to
// 0-31, feeds only the top three bits of R and G and the top two of B into
// the GGGRRRBB index. These tables give each part of the index from the sum
// it depends on, so a pixel costs three small lookups and one colour lookup;
// the blue part has a row of 32 Y values for each 2J + K of a group.
struct YjkTables {
  uint8_t red[96];        // by Y + J + 32
  uint8_t green[96];      // by Y + K + 32
  uint8_t blue[190][32];  // by 2J + K + 96, then Y
};

constexpr int Clamp31(int value) { return value < 0 ? 0 : value > 31 ? 31 : value; }

constexpr YjkTables MakeYjkTables() {
  YjkTables t{};
  for (int sum = -32; sum < 64; ++sum) {
    t.red[sum + 32] = static_cast<uint8_t>(Clamp31(sum) & 0x1C);
    t.green[sum + 32] = static_cast<uint8_t>((Clamp31(sum) & 0x1C) * 8);
  }
  // The division truncates towards zero.
  for (int d = -96; d < 94; ++d)
    for (int y = 0; y < 32; ++y) t.blue[d + 96][y] = static_cast<uint8_t>(Clamp31((5 * y - d) / 4) >> 3);
  return t;
}

constexpr YjkTables yjkTables = MakeYjkTables();

// A group's four pixels: one wide store on a 64-bit host, two 32-bit ones on
// a 32-bit host whose line is word aligned, else one by one. Host colours
// are 16-bit values (the high half of their words is clear).
template <bool Aligned>
inline void StoreGroup(uint16_t* out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if constexpr (Aligned && !WidePixelStores) {
    const uint32_t low = a | (b << 16), high = c | (d << 16);
    uint32_t* words = std::assume_aligned<4>(reinterpret_cast<uint32_t*>(out));
    std::memcpy(words, &low, sizeof low);
    std::memcpy(words + 1, &high, sizeof high);
  } else {
    StorePixels4(out, a, b, c, d);
  }
}

template <bool attributes, bool Aligned>
void YjkGroups(uint16_t* out, const uint8_t* bytes) {
  const uint32_t* palette = hostPalette256;
  for (int g = 0; g < groupBytes / 4; ++g, bytes += 4, out += 4) {
    const int b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
    // K + 32 and J + 32: the six bits with their sign bit flipped.
    const int k = ((b0 & 7) | (b1 & 7) << 3) ^ 32;
    const int j = ((b2 & 7) | (b3 & 7) << 3) ^ 32;
    const uint8_t* red = yjkTables.red + j;
    const uint8_t* green = yjkTables.green + k;
    const uint8_t* blue = yjkTables.blue[2 * j + k];
    const auto colour = [&](int b) -> uint32_t {
      if (attributes && (b & 8)) return hostPalette[b >> 4];
      const int y = b >> 3;
      return palette[red[y] + green[y] + blue[y]];
    };
    StoreGroup<Aligned>(out, colour(b0), colour(b1), colour(b2), colour(b3));
  }
}

template <bool attributes>
void RenderYjkLine(int line) {
  const uint16_t border = static_cast<uint16_t>(hostPalette256[vdp.registers[7]]);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  const SpriteSpan span = SpriteLineOf(line, sprites);
  uint32_t start = BitmapRow256(line);
  if (!attributes) {
    // Horizontal scroll: h > 255 with SP2 moves to the other 64 KB page.
    const int h = (vdp.registers[27] & 7) + (vdp.registers[26] & 0x3F) * 8;
    if ((vdp.registers[25] & 1) && h > 255) start ^= 0x10000;
    start += h & 0xFC;
  }
  uint8_t scratch[groupBytes];
  const uint8_t* bytes = VramSpan(start, groupBytes, scratch);
  FillPixels(out, 4, border);
  if (WordAligned(out))
    YjkGroups<attributes, true>(out + 4, bytes);
  else
    YjkGroups<attributes, false>(out + 4, bytes);
  MergeSpriteLine(out, sprites, hostPalette, span);
}
}  // namespace

void RenderYjk(int line) { RenderYjkLine<false>(line); }
void RenderYjkAttributes(int line) { RenderYjkLine<true>(line); }
