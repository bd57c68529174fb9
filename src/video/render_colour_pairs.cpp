// The colour pairs of the pattern modes: for each colour byte, its background
// and foreground as ready-made host pixels. The palette seldom changes from
// one line to the next, so the table is kept and mended, not rebuilt.
#include "video/render_common.h"

namespace {

ColourPair pairs[256];
uint32_t pairsPalette[16];  // the hostPalette the table was built from
bool pairsBuilt = false;

EightPixels Replicate(uint32_t colour) {
  const uint16_t pixel = static_cast<uint16_t>(colour);
#ifdef __SSE2__
  return _mm_set1_epi16(static_cast<short>(pixel));
#else
  return static_cast<PixelWord>(pixel * (~PixelWord{0} / 0xFFFF));
#endif
}

void BuildPair(int byte) {
  const EightPixels background = Replicate(pairsPalette[byte & 15]);
  const EightPixels foreground = Replicate(pairsPalette[byte >> 4]);
#ifdef __SSE2__
  pairs[byte] = {background, _mm_xor_si128(foreground, background)};
#else
  pairs[byte] = {background, static_cast<PixelWord>(foreground ^ background)};
#endif
}

// Whether hostPalette still equals the palette the pairs were built from.
bool PaletteUnchanged() {
#ifdef __SSE2__
  __m128i same = _mm_set1_epi32(-1);
  for (int i = 0; i < 16; i += 4) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hostPalette + i));
    const __m128i built = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairsPalette + i));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(now, built));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  uint32_t differ = 0;
  for (int i = 0; i < 16; ++i) differ |= hostPalette[i] ^ pairsPalette[i];
  return differ == 0;
#endif
}

}  // namespace

const ColourPair* LineColourPairs() {
  if (pairsBuilt && PaletteUnchanged()) return pairs;
  for (int n = 0; n < 16; ++n) {
    if (pairsBuilt && hostPalette[n] == pairsPalette[n]) continue;
    pairsPalette[n] = hostPalette[n];
    // Entry n is the foreground of bytes 0xn0-0xnF and the background of
    // bytes 0x0n-0xFn.
    for (int other = 0; other < 16; ++other) {
      BuildPair(n << 4 | other);
      BuildPair(other << 4 | n);
    }
  }
  pairsBuilt = true;
  return pairs;
}
