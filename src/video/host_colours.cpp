// Host colour tables: the 16 palette colours and the 256 colours of mode 8
// and the YJK display, as pixels of the host screen format.
#include "support/host.h"
#include "video/renderer.h"

uint32_t hostColourZero;
uint32_t hostPalette[16];
uint32_t hostPalette256[256];

// GGGRRRBB colour shown for sprite colour n in mode 8.
const uint8_t Screen8SpriteColours[16] = {0x00, 0x02, 0x10, 0x12, 0x80, 0x82, 0x90, 0x92,
                                          0x49, 0x4B, 0x59, 0x5B, 0xC9, 0xCB, 0xD9, 0xDB};

namespace {
uint16_t MapColour(uint8_t red, uint8_t green, uint8_t blue) {
  if (host && host->mapRgb) return host->mapRgb(red, green, blue);
  return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}
}  // namespace

void BuildHostColourTables() {
  hostColourZero = 0;
  for (uint32_t& colour : hostPalette) colour = 0;
  // Two bits per component: the lowest bit of the 3-bit red and green
  // fields is ignored, so each host colour fills four entries.
  for (int i = 0; i < 64; ++i) {
    const int r = (i >> 4) & 3, g = (i >> 2) & 3, b = i & 3;
    const uint16_t colour =
        MapColour(static_cast<uint8_t>(r * 0x55), static_cast<uint8_t>(g * 0x55), static_cast<uint8_t>(b * 0x55));
    const int j = b + r * 8 + g * 64;
    hostPalette256[j] = hostPalette256[j | 4] = hostPalette256[j | 0x20] = hostPalette256[j | 0x24] = colour;
  }
}

void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  const uint16_t colour = MapColour(red, green, blue);
  if (index == 0)
    hostColourZero = colour;
  else
    hostPalette[index & 15] = colour;
}
