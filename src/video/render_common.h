// Helpers shared by the line renderers: VRAM reads that stay inside VRAM,
// pixel fills and the colour of a palette entry.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
  int i = 0;
  // Blocks of 32 pixels first on a 64-bit host: the compilers store each
  // with a few wide stores, where the plain loop takes one per turn. A
  // 32-bit host fills runs of 32 and more (the borders) with pairs of
  // pixels as words from the first word-aligned pixel on.
  if constexpr (WidePixelStores) {
    for (; i + 32 <= count; i += 32)
      for (int k = 0; k < 32; ++k) pixels[i + k] = colour;
  } else if (count >= 32) {
    if (reinterpret_cast<uintptr_t>(pixels) & 2) pixels[i++] = colour;
    const uint32_t pair = colour * 0x10001u;
    for (; i + 8 <= count; i += 8)
      for (int k = 0; k < 8; k += 2) std::memcpy(std::assume_aligned<4>(pixels + i + k), &pair, sizeof pair);
  }
  for (; i < count; ++i) pixels[i] = colour;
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

// Eight pixels of a pattern byte, bit 7 leftmost, are drawn in host words:
// one 128-bit word with SSE2, else words of the pointer's width. A 32-bit
// host stores its words only where the line is word aligned (ARMv4 has no
// unaligned stores), else pixel by pixel.
#ifdef __SSE2__
using EightPixels = __m128i;
#else
using PixelWord = std::conditional_t<WidePixelStores, uint64_t, uint32_t>;
using EightPixels = PixelWord;  // replicated: one word's worth of pixels
constexpr int PixelsPerWord = sizeof(PixelWord) / 2;
#endif

// Pixel masks of a pattern byte: pixel i is all ones when bit 7 - i is set.
struct alignas(16) ByteMask {
  uint16_t pixel[8];
};
struct ByteMasks {
  ByteMask byte[256];
};
constexpr ByteMasks MakeByteMasks() {
  ByteMasks m{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) m.byte[b].pixel[i] = (b & (0x80 >> i)) ? 0xFFFF : 0;
  return m;
}
inline constexpr ByteMasks byteMasks = MakeByteMasks();

// The two colours of a colour byte (foreground in the high nibble) as host
// pixels: the background, and foreground XOR background, each replicated.
struct ColourPair {
  EightPixels background, differ;
};
// The 256 colour pairs of the current line's palette (hostPalette, with the
// backdrop rule's entry 0). Kept from line to line; only the pairs of the
// palette entries that changed since the last call are rebuilt.
const ColourPair* LineColourPairs();

// Whether PatternEight<true> may store whole words at pixels.
inline bool WordAligned([[maybe_unused]] const uint16_t* pixels) {
#ifdef __SSE2__
  return true;
#else
  return WidePixelStores || (reinterpret_cast<uintptr_t>(pixels) & (sizeof(PixelWord) - 1)) == 0;
#endif
}

// Eight pixels of pattern byte `pattern` in the colours of `pair`; Aligned
// as WordAligned(pixels) says.
template <bool Aligned>
inline void PatternEight(uint16_t* pixels, uint8_t pattern, const ColourPair& pair) {
  const ByteMask& mask = byteMasks.byte[pattern];
#ifdef __SSE2__
  const __m128i bits = _mm_load_si128(reinterpret_cast<const __m128i*>(mask.pixel));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels),
                   _mm_xor_si128(pair.background, _mm_and_si128(pair.differ, bits)));
#else
  // Copies, so that the stores below cannot make the compiler read them again.
  const PixelWord background = pair.background, differ = pair.differ;
  for (int k = 0; k < 8; k += PixelsPerWord) {
    PixelWord bits;
    std::memcpy(&bits, mask.pixel + k, sizeof bits);
    const PixelWord word = background ^ (differ & bits);
    if constexpr (Aligned) {
      std::memcpy(std::assume_aligned<sizeof(PixelWord)>(pixels + k), &word, sizeof word);
    } else {
      for (int i = 0; i < PixelsPerWord; ++i) pixels[k + i] = static_cast<uint16_t>(word >> (16 * i));
    }
  }
#endif
}

// The sprite-mode-2 line of a renderer's line and the span it covers. With
// sprites disabled (R#8 bit 1) nothing is laid over the pixels, so the
// buffer is not even cleared.
inline SpriteSpan SpriteLineOf(int line, uint8_t* buffer) {
  SpriteSpan span;
  if (!(vdp.registers[8] & 0x02)) BuildSpriteLine(line, buffer, &span);
  return span;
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
