// GRAPHIC 4 to 7, the MSX2 bitmap modes, with sprite mode 2 laid over them.
// The 512-column modes 6 and 7 show every second pixel.
#include "video/render_common.h"

namespace {
// VRAM offset of the bitmap row of display line `line`.
uint32_t Row128(int line) { return vdp.nameTable + (vdp.nameMask & (((line + vdp.registers[23]) * 128) & 0x7FFF)); }
}  // namespace

// Row of 256 bytes (modes 7, 8 and YJK).
uint32_t BitmapRow256(int line) {
  return vdp.nameTable + (vdp.nameMask & (((line + vdp.registers[23]) * 256) & 0xFFFF));
}

void RenderGraphic4(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  const SpriteSpan span = SpriteLineOf(line, sprites);
  uint8_t scratch[128];
  const uint8_t* row = VramSpan(Row128(line), 128, scratch);
  for (int k = 0; k < 128; k += 2)
    StorePixels4(out + 2 * k, hostPalette[row[k] >> 4], hostPalette[row[k] & 15], hostPalette[row[k + 1] >> 4],
                 hostPalette[row[k + 1] & 15]);
  MergeSpriteLine(out, sprites, hostPalette, span);
}

void RenderGraphic5(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour & 3);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  const SpriteSpan span = SpriteLineOf(line, sprites);
  uint8_t scratch[128];
  const uint8_t* row = VramSpan(Row128(line), 128, scratch);
  for (int k = 0; k < 128; k += 2)
    StorePixels4(out + 2 * k, hostPalette[row[k] >> 6], hostPalette[(row[k] >> 2) & 3], hostPalette[row[k + 1] >> 6],
                 hostPalette[(row[k + 1] >> 2) & 3]);
  MergeSpriteLine(out, sprites, hostPalette, span);
}

void RenderGraphic6(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  const SpriteSpan span = SpriteLineOf(line, sprites);
  uint8_t scratch[256];
  const uint8_t* row = VramSpan(BitmapRow256(line), 256, scratch);
  for (int x = 0; x < 256; x += 4)
    StorePixels4(out + x, hostPalette[row[x] >> 4], hostPalette[row[x + 1] >> 4], hostPalette[row[x + 2] >> 4],
                 hostPalette[row[x + 3] >> 4]);
  MergeSpriteLine(out, sprites, hostPalette, span);
}

void RenderGraphic7(int line) {
  const uint16_t border = static_cast<uint16_t>(hostPalette256[vdp.registers[7]]);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  const SpriteSpan span = SpriteLineOf(line, sprites);
  uint8_t scratch[256];
  const uint8_t* row = VramSpan(BitmapRow256(line), 256, scratch);
  // No backdrop rule here: byte 0 is black.
  for (int x = 0; x < 256; x += 4)
    StorePixels4(out + x, hostPalette256[row[x]], hostPalette256[row[x + 1]], hostPalette256[row[x + 2]],
                 hostPalette256[row[x + 3]]);
  if (span.first < span.end) {
    uint16_t spriteColours[16];
    for (int n = 0; n < 16; ++n) spriteColours[n] = static_cast<uint16_t>(hostPalette256[Screen8SpriteColours[n]]);
    MergeSpriteLine(out, sprites, spriteColours, span);
  }
}
