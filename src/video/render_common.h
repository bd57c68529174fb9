// Helpers shared by the line renderers: VRAM reads that stay inside VRAM,
// pixel fills and the colour of a palette entry.
#pragma once
#include <cstdint>
#include <cstring>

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
inline uint16_t PaletteColour(int n) { return static_cast<uint16_t>(n ? hostPalette[n] : hostColourZero); }

// A 64-bit host stores four pixels at once (it is little-endian: the first
// pixel in the low bits). A 32-bit one stores them one by one: there an
// 8-byte copy to a 2-byte aligned address becomes a library call (ARMv4/v5
// have no unaligned stores), which costs more than four 16-bit stores.
constexpr bool WidePixelStores = sizeof(void*) >= 8;

// Four pixels packed as above, to and from the line.
inline void StoreFour(uint16_t* pixels, uint64_t four) {
  if constexpr (WidePixelStores) {
    std::memcpy(pixels, &four, sizeof four);
  } else {
    pixels[0] = static_cast<uint16_t>(four);
    pixels[1] = static_cast<uint16_t>(four >> 16);
    pixels[2] = static_cast<uint16_t>(four >> 32);
    pixels[3] = static_cast<uint16_t>(four >> 48);
  }
}
inline uint64_t LoadFour(const uint16_t* pixels) {
  uint64_t four;
  if constexpr (WidePixelStores) {
    std::memcpy(&four, pixels, sizeof four);
  } else {
    four = uint64_t{pixels[0]} | uint64_t{pixels[1]} << 16 | uint64_t{pixels[2]} << 32 | uint64_t{pixels[3]} << 48;
  }
  return four;
}

// Four host pixels. The compilers we use turn the plain per-pixel lookup
// loop into slow vector gathers; one 64-bit store stays scalar and is faster.
inline void StorePixels4(uint16_t* pixels, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if constexpr (WidePixelStores) {
    const uint64_t four =
        static_cast<uint64_t>(static_cast<uint16_t>(a)) | static_cast<uint64_t>(static_cast<uint16_t>(b)) << 16 |
        static_cast<uint64_t>(static_cast<uint16_t>(c)) << 32 | static_cast<uint64_t>(static_cast<uint16_t>(d)) << 48;
    StoreFour(pixels, four);
  } else {
    pixels[0] = static_cast<uint16_t>(a);
    pixels[1] = static_cast<uint16_t>(b);
    pixels[2] = static_cast<uint16_t>(c);
    pixels[3] = static_cast<uint16_t>(d);
  }
}

inline void FillPixels(uint16_t* pixels, int count, uint16_t colour) {
  for (int i = 0; i < count; ++i) pixels[i] = colour;
}

// The first display pixel of a line to draw, or null when there is nothing to
// draw: the row lies below the picture, or the display is blanked (then the
// row shows the border colour throughout).
inline uint16_t* DisplayLineStart(int line, uint16_t border) {
  uint16_t* out = LineStart(line, border);
  if (out && !DisplayEnabled()) {
    FillPixels(out, 256, border);
    return nullptr;
  }
  return out;
}

// Pixel masks of a 4-bit pattern nibble: pixel i (bit 3 - i of the nibble)
// is all ones in bits 16i to 16i + 15 when its bit is set.
struct NibbleMasks {
  uint64_t mask[16];
};
constexpr NibbleMasks MakeNibbleMasks() {
  NibbleMasks m{};
  for (int n = 0; n < 16; ++n)
    for (int i = 0; i < 4; ++i)
      if (n & (8 >> i)) m.mask[n] |= uint64_t{0xFFFF} << (16 * i);
  return m;
}
inline constexpr NibbleMasks nibbleMasks = MakeNibbleMasks();

inline uint64_t Replicate4(uint16_t colour) { return colour * uint64_t{0x0001000100010001}; }

// Eight pattern pixels, bit 7 leftmost, as two four-pixel stores; fg4 and
// bg4 are the colours replicated four times.
inline void PatternPixels4(uint16_t* pixels, uint8_t pattern, uint64_t fg4, uint64_t bg4) {
  const uint64_t differ = fg4 ^ bg4;
  const uint64_t left = bg4 ^ (differ & nibbleMasks.mask[pattern >> 4]);
  const uint64_t right = bg4 ^ (differ & nibbleMasks.mask[pattern & 15]);
  StoreFour(pixels, left);
  StoreFour(pixels + 4, right);
}
inline void PatternPixels(uint16_t* pixels, uint8_t pattern, uint16_t fg, uint16_t bg) {
  PatternPixels4(pixels, pattern, Replicate4(fg), Replicate4(bg));
}

// The 16 palette colours of the current line, each replicated four times.
struct Palette4 {
  uint64_t four[16];
};
inline Palette4 LinePalette4() {
  Palette4 p;
  for (int i = 0; i < 16; ++i) p.four[i] = Replicate4(static_cast<uint16_t>(hostPalette[i]));
  return p;
}

// Lays the sprite-mode-2 line over the rendered pixels of its span: a
// non-zero sprite byte shows colours[byte]. Branch-free, since sprite
// patterns make the test unpredictable.
template <typename Colour>
inline void MergeSpriteLine(uint16_t* pixels, const uint8_t* spriteLine, const Colour* colours, SpriteSpan span) {
  const uint8_t* s = spriteLine + spriteLineLeft;
  for (int x = span.first; x < span.end; ++x) {
    const uint16_t keep = s[x] ? 0 : 0xFFFF;
    pixels[x] = static_cast<uint16_t>((pixels[x] & keep) | (static_cast<uint16_t>(colours[s[x]]) & ~keep));
  }
}

// VRAM offset of the 256-byte bitmap row of display line `line`.
uint32_t BitmapRow256(int line);
