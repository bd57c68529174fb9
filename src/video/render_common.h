// Helpers shared by the line renderers: VRAM reads that stay inside VRAM,
// pixel fills and the colour of a palette entry.
#pragma once
#include <cstdint>

#include "video/renderer.h"
#include "video/vdp.h"

// One VRAM byte; the offset wraps at the end of VRAM (a power of two).
inline uint8_t VramByte(uint32_t offset) { return vdp.vram[offset & (vdp.vramSize - 1)]; }

// `length` consecutive VRAM bytes from offset, wrapping at the end of VRAM:
// a pointer into VRAM when they do not wrap, else a copy in scratch.
inline const uint8_t* VramSpan(uint32_t offset, uint32_t length, uint8_t* scratch) {
  const uint32_t mask = vdp.vramSize - 1;
  offset &= mask;
  if (offset + length <= vdp.vramSize) return vdp.vram + offset;
  for (uint32_t i = 0; i < length; ++i) scratch[i] = vdp.vram[(offset + i) & mask];
  return scratch;
}

inline bool DisplayEnabled() { return (vdp.registers[1] & 0x40) != 0; }

// Host colour of palette entry n itself, whatever the backdrop rule made of
// entry 0 on the previous line: the border colour.
inline uint16_t PaletteColour(int n) {
  return static_cast<uint16_t>(n ? hostPalette[n] : hostColourZero);
}

inline void FillPixels(uint16_t* pixels, int count, uint16_t colour) {
  for (int i = 0; i < count; ++i) pixels[i] = colour;
}

// Eight pattern pixels, bit 7 leftmost.
inline void PatternPixels(uint16_t* pixels, uint8_t pattern, uint16_t fg, uint16_t bg) {
  for (int i = 0; i < 8; ++i) pixels[i] = (pattern & (0x80 >> i)) ? fg : bg;
}

// Lays the sprite-mode-2 line over 256 rendered pixels: a non-zero sprite
// byte shows colours[byte].
template <typename Colour>
inline void MergeSpriteLine(uint16_t* pixels, const uint8_t* spriteLine, const Colour* colours) {
  const uint8_t* s = spriteLine + spriteLineLeft;
  for (int x = 0; x < 256; ++x)
    if (s[x]) pixels[x] = static_cast<uint16_t>(colours[s[x]]);
}

// VRAM offset of the 256-byte bitmap row of display line `line`.
uint32_t BitmapRow256(int line);
