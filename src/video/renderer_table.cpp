// The host picture, the renderer table and the per-line frame: borders,
// display adjust (R#18) and the backdrop rule for colour 0.
#include "video/render_common.h"

int screenWidth;
int screenHeight;
uint16_t* frameBuffer;
int topBorder = 18;
LineRenderer lineRenderers[14];

void InstallRenderers() {
  screenWidth = 320;
  screenHeight = 240;
  LineRenderer table[14] = {RenderText1,         RenderGraphic1,      RenderGraphic2, RenderMulticolour, RenderGraphic3,
                            RenderGraphic4,      RenderGraphic5,      RenderGraphic6, RenderGraphic7,    nullptr,
                            RenderYjkAttributes, RenderYjkAttributes, RenderYjk,      RenderText2};
  for (int i = 0; i < 14; ++i) lineRenderers[i] = table[i];
}

namespace {
// A nibble of R#18 as a signed adjust, -8 to 7.
int SignedNibble(int value) { return (value & 8) ? (value & 15) - 16 : (value & 15); }
}  // namespace

namespace {
// The borders of a row where the top or bottom border is filled as well, or
// R#18 moves the picture, or the screen is not 320 pixels wide.
[[gnu::noinline]] uint16_t* BordersOfAnyRow(int line, int row, uint16_t border, uint8_t adjust, bool lines212) {
  if (line == 0) FillPixels(frameBuffer, topBorder * screenWidth, border);
  uint16_t* rowPixels = frameBuffer + row * screenWidth;
  const int hadj = SignedNibble(adjust);
  const int side = (screenWidth - 256) / 2;
  const int left = side - hadj;
  const int right = side + hadj;
  FillPixels(rowPixels, left, border);
  FillPixels(rowPixels + screenWidth - right, right, border);
  if (line == (lines212 ? 211 : 191))
    FillPixels(rowPixels + screenWidth, (screenHeight - row - 1) * screenWidth, border);
  return rowPixels + left;
}
}  // namespace

uint16_t* LineStart(int line, uint16_t border) {
  const uint8_t adjust = vdp.registers[18];
  const bool lines212 = (vdp.registers[9] & 0x80) != 0;
  if (line == 0) topBorder = (lines212 ? 8 : 18) - SignedNibble(adjust >> 4);
  const int row = line + topBorder;
  if (row >= screenHeight) return nullptr;

  hostPalette[0] = hostColourZero;
  if (vdp.backgroundColour != 0 && !(vdp.registers[8] & 0x20)) hostPalette[0] = hostPalette[vdp.backgroundColour];

  // The usual row: both sides of fixed width, a few wide stores each.
  if (line == 0 || line >= 191 || (adjust & 15) != 0 || screenWidth != 320)
    return BordersOfAnyRow(line, row, border, adjust, lines212);
  uint16_t* rowPixels = frameBuffer + row * 320;
  FillPixels(rowPixels, 32, border);
  FillPixels(rowPixels + 288, 32, border);
  return rowPixels + 32;
}
