// The MSX2+ YJK display: groups of four bytes share the colour difference J
// and K, each byte carries its own luminance Y. With attributes (YAE) a byte
// with bit 3 set is a palette colour instead.
#include "video/render_common.h"

namespace {
constexpr int groupBytes = 252;  // 63 groups; the image starts at pixel 4

int Signed6(int value) { return value >= 32 ? value - 64 : value; }

// The conversion R = Y + J, G = Y + K, B = (5Y - 2J - K) / 4, each clamped to
// 0-31, feeds only the top three bits of R and G and the top two of B into
// the GGGRRRBB index. These tables give each part of the index from the sum
// it depends on, so a pixel costs three small lookups and one colour lookup.
struct YjkTables {
  uint8_t red[96];    // by Y + J + 32
  uint8_t green[96];  // by Y + K + 32
  uint8_t blue[352];  // by 5Y - 2J - K + 96
};

constexpr int Clamp31(int value) { return value < 0 ? 0 : value > 31 ? 31 : value; }

constexpr YjkTables MakeYjkTables() {
  YjkTables t{};
  for (int sum = -32; sum < 64; ++sum) {
    t.red[sum + 32] = static_cast<uint8_t>(Clamp31(sum) & 0x1C);
    t.green[sum + 32] = static_cast<uint8_t>((Clamp31(sum) & 0x1C) * 8);
  }
  // The division truncates towards zero.
  for (int sum = -96; sum < 256; ++sum) t.blue[sum + 96] = static_cast<uint8_t>(Clamp31(sum / 4) >> 3);
  return t;
}

constexpr YjkTables yjkTables = MakeYjkTables();

template <bool attributes>
void YjkGroups(uint16_t* out, const uint8_t* bytes) {
  for (int g = 0; g < groupBytes / 4; ++g, bytes += 4, out += 4) {
    const int k = Signed6((bytes[0] & 7) + (bytes[1] & 7) * 8);
    const int j = Signed6((bytes[2] & 7) + (bytes[3] & 7) * 8);
    const uint8_t* red = yjkTables.red + 32 + j;
    const uint8_t* green = yjkTables.green + 32 + k;
    const uint8_t* blue = yjkTables.blue + 96 - 2 * j - k;
    for (int i = 0; i < 4; ++i) {
      const int y = bytes[i] >> 3;
      if (attributes && (bytes[i] & 8))
        out[i] = static_cast<uint16_t>(hostPalette[bytes[i] >> 4]);
      else
        out[i] = static_cast<uint16_t>(hostPalette256[red[y] + green[y] + blue[5 * y]]);
    }
  }
}

template <bool attributes>
void RenderYjkLine(int line) {
  const uint16_t border = static_cast<uint16_t>(hostPalette256[vdp.registers[7]]);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  SpriteSpan span;
  BuildSpriteLine(line, sprites, &span);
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
  YjkGroups<attributes>(out + 4, bytes);
  MergeSpriteLine(out, sprites, hostPalette, span);
}
}  // namespace

void RenderYjk(int line) { RenderYjkLine<false>(line); }
void RenderYjkAttributes(int line) { RenderYjkLine<true>(line); }
