// GRAPHIC 1, GRAPHIC 2, MULTICOLOUR (sprite mode 1) and GRAPHIC 3 (sprite
// mode 2): 32 names per line over pattern and colour tables.
#include "video/render_common.h"

namespace {
// The 32 names of scrolled line y.
const uint8_t* NameRow(int y, uint8_t* scratch) { return VramSpan(vdp.nameTable + (y >> 3) * 32, 32, scratch); }

int ScrolledLine(int line) { return (line + vdp.registers[23]) & 255; }

// GRAPHIC 2 and 3 pixels: the screen third selects a 2048-byte block of the
// pattern and colour tables, under their mirroring masks.
template <bool Aligned>
void Graphic2Pixels(uint16_t* out, int y, const ColourPair* pairs) {
  uint8_t scratch[32], colourScratch[2048], patternScratch[2048];
  const uint8_t* names = NameRow(y, scratch);
  // A character's offset is the line's block (pattern row and screen third:
  // bits 0-2, 11-12) plus name * 8 (bits 3-10). The two share no bit, so
  // each table's mask applies to them apart: the line's block of each table,
  // then one byte of it per character.
  const uint32_t block = (y & 7) + (y & 0xC0) * 32;
  const uint32_t colourMask = vdp.colourMask, patternMask = vdp.patternMask;
  const uint8_t* colours = VramSpan(vdp.colourTable + (block & colourMask), 2048, colourScratch);
  const uint8_t* patterns = VramSpan(vdp.patternTable + (block & patternMask), 2048, patternScratch);
  const auto draw = [&](uint16_t* pixels, uint32_t name) {
    const uint32_t offset = name * 8;
    PatternEight<Aligned>(pixels, patterns[offset & patternMask], pairs[colours[offset & colourMask]]);
  };
  // Two characters a turn: half the loop's own instructions.
  for (int c = 0; c < 32; c += 2) {
    draw(out + 8 * c, names[c]);
    draw(out + 8 * c + 8, names[c + 1]);
  }
}

void Graphic2Pixels(uint16_t* out, int y) {
  const ColourPair* pairs = LineColourPairs();
  if (WordAligned(out))
    Graphic2Pixels<true>(out, y, pairs);
  else
    Graphic2Pixels<false>(out, y, pairs);
}

// GRAPHIC 1 pixels: one colour byte for each eight names.
template <bool Aligned>
void Graphic1Pixels(uint16_t* out, const uint8_t* names, const uint8_t* colours, const uint8_t* patterns,
                    const ColourPair* pairs) {
  // Two characters a turn: half the loop's own instructions. Indices of the
  // pointer's width, so that the name scales inside the address.
  for (int c = 0; c < 32; c += 2) {
    const size_t left = names[c], right = names[c + 1];
    PatternEight<Aligned>(out + 8 * c, patterns[left * 8], pairs[colours[left >> 3]]);
    PatternEight<Aligned>(out + 8 * c + 8, patterns[right * 8], pairs[colours[right >> 3]]);
  }
}

// MULTICOLOUR pixels: a pattern byte is two blocks of four pixels, the left
// one in the colour of its high nibble, so it draws as colour byte over the
// pattern 0xF0.
template <bool Aligned>
void MulticolourPixels(uint16_t* out, int y, const ColourPair* pairs) {
  uint8_t scratch[32];
  const uint8_t* names = NameRow(y, scratch);
  const uint32_t patterns = vdp.patternTable + ((y >> 2) & 7);
  const uint8_t* vram = vdp.vram;  // a local, as in Graphic2Pixels
  const uint32_t vramMask = vdp.vramSize - 1;
  for (int c = 0; c < 32; ++c)
    PatternEight<Aligned>(out + 8 * c, 0xF0, pairs[vram[(patterns + names[c] * 8) & vramMask]]);
}
}  // namespace

void RenderGraphic1(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  const int y = ScrolledLine(line);
  uint8_t scratch[32], colourScratch[32], patternScratch[2048];
  const uint8_t* names = NameRow(y, scratch);
  const uint8_t* colours = VramSpan(vdp.colourTable, 32, colourScratch);
  const uint8_t* patterns = VramSpan(vdp.patternTable, 2048, patternScratch) + (y & 7);
  const ColourPair* pairs = LineColourPairs();
  if (WordAligned(out))
    Graphic1Pixels<true>(out, names, colours, patterns, pairs);
  else
    Graphic1Pixels<false>(out, names, colours, patterns, pairs);
  DrawSpritesMode1(y, out);
}

void RenderGraphic2(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  const int y = ScrolledLine(line);
  Graphic2Pixels(out, y);
  DrawSpritesMode1(y, out);
}

void RenderMulticolour(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  const int y = ScrolledLine(line);
  const ColourPair* pairs = LineColourPairs();
  if (WordAligned(out))
    MulticolourPixels<true>(out, y, pairs);
  else
    MulticolourPixels<false>(out, y, pairs);
  DrawSpritesMode1(y, out);
}

void RenderGraphic3(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  uint8_t sprites[spriteLineLength];
  const SpriteSpan span = SpriteLineOf(line, sprites);
  Graphic2Pixels(out, ScrolledLine(line));
  MergeSpriteLine(out, sprites, hostPalette, span);
}
