// TEXT 1 (40 columns of 6 pixels) and TEXT 2 (80 columns squeezed into 3
// host pixels each, with the blink colours).
#include "video/render_common.h"

void RenderText1(int line) {
  const uint16_t bg = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, bg);
  if (!out) return;
  const uint16_t fg = static_cast<uint16_t>(hostPalette[vdp.foregroundColour]);
  // The character row follows R#23; the name row does not scroll.
  const int row = (line + vdp.registers[23]) & 7;
  uint8_t scratch[40];
  const uint8_t* names = VramSpan(vdp.nameTable + (line >> 3) * 40, 40, scratch);
  const uint32_t patterns = vdp.patternTable + row;
  FillPixels(out, 9, bg);
  uint16_t* p = out + 9;
  for (int c = 0; c < 40; ++c, p += 6) {
    const uint8_t bits = VramByte(patterns + names[c] * 8);
    for (int i = 0; i < 6; ++i) p[i] = (bits & (0x80 >> i)) ? fg : bg;
  }
  FillPixels(p, 7, bg);
}

void RenderText2(int line) {
  const uint16_t border = PaletteColour(vdp.backgroundColour);
  uint16_t* out = DisplayLineStart(line, border);
  if (!out) return;
  const uint16_t fg = static_cast<uint16_t>(hostPalette[vdp.foregroundColour]);
  const uint16_t bg = static_cast<uint16_t>(hostPalette[vdp.backgroundColour]);
  const uint16_t blinkFg = static_cast<uint16_t>(hostPalette[vdp.blinkForeground]);
  const uint16_t blinkBg = static_cast<uint16_t>(hostPalette[vdp.blinkBackground]);
  const int row = (line + vdp.registers[23]) & 7;
  uint8_t nameScratch[80], blinkScratch[10];
  const uint8_t* names = VramSpan(vdp.nameTable + (((line >> 3) * 80) & vdp.nameMask), 80, nameScratch);
  const uint8_t* blinks = VramSpan(vdp.colourTable + (((line >> 3) * 10) & vdp.colourMask), 10, blinkScratch);
  const uint32_t patterns = vdp.patternTable + row;
  FillPixels(out, 9, border);
  uint16_t* p = out + 9;
  for (int c = 0; c < 80; ++c, p += 3) {
    const bool blink = (blinks[c >> 3] & (0x80 >> (c & 7))) != 0;
    const uint16_t f = blink ? blinkFg : fg;
    const uint16_t b = blink ? blinkBg : bg;
    // Each host pixel is the OR of two neighbouring 512-column pixels.
    const uint8_t bits = VramByte(patterns + names[c] * 8);
    p[0] = (bits & 0xC0) ? f : b;
    p[1] = (bits & 0x30) ? f : b;
    p[2] = (bits & 0x0C) ? f : b;
  }
  FillPixels(p, 7, bg);
}
