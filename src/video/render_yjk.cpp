// The MSX2+ YJK display: groups of four bytes share the colour difference J
// and K, each byte carries its own luminance Y. With attributes (YAE) a byte
// with bit 3 set is a palette colour instead.
#include <algorithm>

#include "video/render_common.h"

namespace {
constexpr int groupBytes = 252;  // 63 groups; the image starts at pixel 4

int Signed6(int value) { return value >= 32 ? value - 64 : value; }

uint16_t YjkColour(int y, int j, int k) {
  const int r = std::clamp(y + j, 0, 31);
  const int g = std::clamp(y + k, 0, 31);
  const int b = std::clamp((5 * y - 2 * j - k) / 4, 0, 31);
  return static_cast<uint16_t>(hostPalette256[(g & 0x1C) * 8 + (r & 0x1C) + (b >> 3)]);
}

template <bool attributes>
void YjkGroups(uint16_t* out, const uint8_t* bytes) {
  for (int g = 0; g < groupBytes / 4; ++g, bytes += 4, out += 4) {
    const int k = Signed6((bytes[0] & 7) + (bytes[1] & 7) * 8);
    const int j = Signed6((bytes[2] & 7) + (bytes[3] & 7) * 8);
    for (int i = 0; i < 4; ++i) {
      if (attributes && (bytes[i] & 8))
        out[i] = static_cast<uint16_t>(hostPalette[bytes[i] >> 4]);
      else
        out[i] = YjkColour(bytes[i] >> 3, j, k);
    }
  }
}

template <bool attributes>
void RenderYjkLine(int line) {
  const uint16_t border = static_cast<uint16_t>(hostPalette256[vdp.registers[7]]);
  uint16_t* out = LineStart(line, border);
  if (!out) return;
  if (!DisplayEnabled()) return FillPixels(out, 256, border);
  uint8_t sprites[spriteLineLength];
  const int spriteCount = BuildSpriteLine(line, sprites);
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
  if (spriteCount) MergeSpriteLine(out, sprites, hostPalette);
}
}  // namespace

void RenderYjk(int line) { RenderYjkLine<false>(line); }
void RenderYjkAttributes(int line) { RenderYjkLine<true>(line); }
