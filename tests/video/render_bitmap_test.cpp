// GRAPHIC 4 to 7: pixel packing, row addressing with scroll and page masks,
// borders, sprites over bitmaps and the mode-8 sprite colours.
#include "render_fixture.h"

namespace render_test {
namespace {

class BitmapTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    vdp.spriteAttributes = 0xFA00;
    vdp.spritePatterns = 0xF000;
    for (int n = 0; n < 32; ++n) Sprite(n, 217, 0, 0, 0);
  }
};

TEST_F(BitmapTest, PixelsUnpackFromRowBytes) {
  struct Case {
    const char* name;
    LineRenderer render;
    uint32_t rowBytes;
    int byteIndex;
    uint8_t value;
    int pixel;
    uint16_t first, second;  // host pixels `pixel` and `pixel` + 1
  } cases[] = {
      {"graphic 4", RenderGraphic4, 128, 0, 0x3C, 0, Pal(3), Pal(12)},
      {"graphic 4", RenderGraphic4, 128, 127, 0xF1, 254, Pal(15), Pal(1)},
      {"graphic 5", RenderGraphic5, 128, 0, 0xE4, 0, Pal(3), Pal(1)},
      {"graphic 5", RenderGraphic5, 128, 5, 0x7B, 10, Pal(1), Pal(2)},
      {"graphic 6", RenderGraphic6, 256, 10, 0x5A, 10, Pal(5), Pal(0)},
      {"graphic 7", RenderGraphic7, 256, 200, 0xE3, 200, Pal256(0xE3), Pal256(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(vram.begin(), vram.end(), 0);
    const int line = 7;
    vram[line * c.rowBytes + c.byteIndex] = c.value;
    c.render(line);
    EXPECT_EQ(Pixel(line, c.pixel), c.first);
    EXPECT_EQ(Pixel(line, c.pixel + 1), c.second);
  }
}

TEST_F(BitmapTest, RowsFollowScrollNameTableAndMask) {
  struct Case {
    const char* name;
    LineRenderer render;
    uint32_t rowBytes, nameTable, nameMask;
    uint8_t scroll;
    int line;
    uint32_t row;  // VRAM offset of the row shown
  } cases[] = {
      {"graphic 4", RenderGraphic4, 128, 0x0000, 0xFFFFFFFF, 2, 0, 0x0100},
      {"graphic 4, page 1", RenderGraphic4, 128, 0x8000, 0xFFFFFFFF, 0, 3, 0x8180},
      {"graphic 4, scroll wraps", RenderGraphic4, 128, 0x8000, 0xFFFFFFFF, 250, 10, 0x8000 + 4 * 128},
      {"graphic 4, masked", RenderGraphic4, 128, 0x0000, ~0x4000u, 0, 130, 130 * 128 - 0x4000},
      {"graphic 6", RenderGraphic6, 256, 0x10000, 0xFFFFFFFF, 1, 200, 0x10000 + 201 * 256},
      {"graphic 7, scroll wraps", RenderGraphic7, 256, 0x00000, 0xFFFFFFFF, 200, 100, 44 * 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(vram.begin(), vram.end(), 0);
    vdp.nameTable = c.nameTable;
    vdp.nameMask = c.nameMask;
    SetRegister(23, c.scroll);
    vram[c.row + 1] = 0x11;
    c.render(c.line);
    const uint16_t expected = c.render == RenderGraphic7 ? Pal256(0x11) : Pal(1);
    const int pixel = c.rowBytes == 128 ? 3 : 1;
    EXPECT_EQ(Pixel(c.line, pixel), expected);
    EXPECT_NE(Pixel(c.line, pixel + 2), expected);
  }
}

TEST_F(BitmapTest, BorderAndColourZeroPerMode) {
  struct Case {
    const char* name;
    LineRenderer render;
    uint8_t r7, r8;
    uint16_t border, zero;
  } cases[] = {
      {"graphic 4", RenderGraphic4, 0x04, 0x02, Pal(4), Pal(4)},
      {"graphic 4, TP", RenderGraphic4, 0x04, 0x22, Pal(4), Pal(0)},
      {"graphic 5", RenderGraphic5, 0x06, 0x02, Pal(2), Pal(6)},
      {"graphic 5, colour 4", RenderGraphic5, 0x04, 0x02, Pal(0), Pal(4)},
      {"graphic 6", RenderGraphic6, 0x0D, 0x02, Pal(13), Pal(13)},
      {"graphic 7", RenderGraphic7, 0xE0, 0x02, Pal256(0xE0), Pal256(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegister(7, c.r7);
    SetRegister(8, c.r8);
    c.render(0);
    EXPECT_EQ(frame[0], c.border);
    EXPECT_EQ(frame[18 * 320], c.border);
    EXPECT_EQ(Pixel(0, 0), c.zero);
  }
  EXPECT_EQ(Pal256(0xE0), 0x10F0);  // full green, no red or blue
}

TEST_F(BitmapTest, SpritesCoverTheBitmapWithPaletteOrMode8Colours) {
  struct Case {
    const char* name;
    LineRenderer render;
    int colour;
    uint16_t shown;
  } cases[] = {
      {"graphic 4", RenderGraphic4, 9, Pal(9)},
      {"graphic 5", RenderGraphic5, 9, Pal(9)},
      {"graphic 6", RenderGraphic6, 9, Pal(9)},
      {"graphic 7, colour 15", RenderGraphic7, 15, Pal256(0xDB)},
      {"graphic 7, colour 1", RenderGraphic7, 1, Pal256(0x02)},
      {"graphic 7, colour 8", RenderGraphic7, 8, Pal256(0x49)},
  };
  EnableSprites();
  for (int row = 0; row < 8; ++row) vram[vdp.spritePatterns + 8 + row] = 0x81;
  Sprite(0, 30, 64, 1, 0);
  for (int x = 0; x < 256; ++x) vram[35 * 256 + x] = 0x21;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vram[vdp.spriteAttributes - 512 + 4] = static_cast<uint8_t>(c.colour);
    c.render(35);
    EXPECT_EQ(Pixel(35, 64), c.shown);
    EXPECT_EQ(Pixel(35, 71), c.shown);
    EXPECT_NE(Pixel(35, 65), c.shown);
  }
}

// Tables and scroll can place a row anywhere; with a small VRAM every read
// wraps at its end.
TEST_F(BitmapTest, SmallVramWrapsReads) {
  UseVram(0x4000);
  vdp.spriteAttributes = 0x1E00;
  for (int n = 0; n < 32; ++n) Sprite(n, 217, 0, 0, 0);
  vdp.nameTable = 0x10000;
  vram[0x3F00 + 3] = 0x2A;  // row 255 of the page folds onto 0x3F00
  SetRegister(23, 255);
  RenderGraphic7(0);
  EXPECT_EQ(Pixel(0, 3), Pal256(0x2A));
  RenderGraphic4(0);  // row offset 0x7F80 folds onto 0x3F80
  RenderGraphic6(0);
}

}  // namespace
}  // namespace render_test
