// GRAPHIC 1, GRAPHIC 2, MULTICOLOUR and GRAPHIC 3: names, pattern and colour
// tables, screen thirds under the table masks, vertical scroll.
#include "render_fixture.h"

namespace render_test {
namespace {

class PatternTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    vdp.nameTable = 0x1800;
    vdp.colourTable = 0x2000;
    vdp.patternTable = 0x0000;
  }
  void ExpectBits(int line, int firstPixel, uint8_t bits, uint16_t fg, uint16_t bg) {
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(Pixel(line, firstPixel + i), (bits & (0x80 >> i)) ? fg : bg) << "pixel " << firstPixel + i;
  }
};

TEST_F(PatternTest, Graphic1TakesOneColourBytePerEightPatterns) {
  vram[vdp.nameTable + 32 + 3] = 0x29;  // text row 1, column 3
  vram[0x29 * 8 + 2] = 0xA5;            // pattern row 2 (line 10)
  vram[vdp.colourTable + (0x29 >> 3)] = 0x4B;
  RenderGraphic1(10);
  ExpectBits(10, 24, 0xA5, Pal(4), Pal(11));
  // Name 0 elsewhere: pattern 0 is empty, colour byte 0 shows the backdrop.
  EXPECT_EQ(Pixel(10, 0), Pal(0));
}

TEST_F(PatternTest, Graphic1ScrollsNamesAndPatternRowsWithR23) {
  SetRegister(23, 13);  // line 0 shows scrolled line 13: name row 1, pattern row 5
  vram[vdp.nameTable + 32] = 4;
  vram[4 * 8 + 5] = 0xF0;
  vram[vdp.colourTable] = 0x70;
  RenderGraphic1(0);
  ExpectBits(0, 0, 0xF0, Pal(7), Pal(0));
}

// Every pattern byte in colour bytes with every nibble, at display adjusts
// that leave the line's pixels on even and odd addresses (a 32-bit host
// stores whole words only on the even ones).
TEST_F(PatternTest, Graphic1DrawsEveryPatternByteInItsColoursAtEveryAlignment) {
  for (int n = 0; n < 256; ++n) vram[vdp.nameTable + n] = static_cast<uint8_t>(n);  // rows 0-7: names 0-255
  for (int i = 0; i < 2048; ++i) vram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  for (int i = 0; i < 32; ++i) vram[vdp.colourTable + i] = static_cast<uint8_t>(i * 0x17 + (i >> 4));
  for (const uint8_t adjust : {0x00, 0x01, 0x0F, 0x07, 0x08}) {
    SetRegister(18, adjust);
    const int hadj = (adjust & 8) ? (adjust & 15) - 16 : adjust & 15;
    for (int line = 0; line < 64; ++line) {
      RenderGraphic1(line);
      const uint16_t* row = &frame[(line + topBorder) * 320 + 32 - hadj];
      for (int x = 0; x < 256; ++x) {
        const int name = (line >> 3) * 32 + (x >> 3);
        const uint8_t bits = vram[name * 8 + (line & 7)];
        const uint8_t colour = vram[vdp.colourTable + (name >> 3)];
        const uint16_t expected = Pal((bits & (0x80 >> (x & 7))) ? colour >> 4 : colour & 15);
        ASSERT_EQ(row[x], expected) << "R#18 " << int(adjust) << " line " << line << " pixel " << x;
      }
    }
  }
}

// A palette write, the backdrop colour (entry 0) and a rebuilt palette show
// from the next line on, in every pattern mode.
TEST_F(PatternTest, PaletteChangesShowFromTheNextLine) {
  using Renderer = void (*)(int);
  const Renderer renderers[] = {RenderGraphic1, RenderGraphic2, RenderMulticolour};
  for (const Renderer render : renderers) {
    SCOPED_TRACE(render == RenderGraphic1 ? "GRAPHIC 1" : render == RenderGraphic2 ? "GRAPHIC 2" : "MULTICOLOUR");
    for (int n = 0; n < 16; ++n) SetPaletteEntry(n, static_cast<uint8_t>(n * 16), 16, 16);
    SetRegister(7, 0x00);
    // Name 0 everywhere: pattern row 0 0xF0 in colours 5 on 0, or the
    // multicolour blocks 5 and 0 (on every line).
    vram[vdp.colourTable] = 0x50;
    for (int row = 0; row < 8; ++row) vram[row] = render == RenderMulticolour ? 0x50 : 0xF0;
    render(0);
    EXPECT_EQ(Pixel(0, 0), Pal(5));
    EXPECT_EQ(Pixel(0, 4), Pal(0));

    SetPaletteEntry(5, 0xA0, 0xB0, 0xC0);
    SetRegister(7, 0x09);  // colour 0 shows the backdrop, colour 9
    render(8);
    EXPECT_EQ(Pixel(8, 0), TestMapRgb(0xA0, 0xB0, 0xC0));
    EXPECT_EQ(Pixel(8, 4), Pal(9));

    BuildHostColourTables();  // every entry black
    SetRegister(7, 0x00);
    render(16);
    EXPECT_EQ(Pixel(16, 0), 0);
    EXPECT_EQ(Pixel(16, 4), 0);
  }
}

// The third of the screen selects a 2048-byte block of both tables unless
// the masks fold it back onto the first block.
TEST_F(PatternTest, Graphic2ScreenThirdsFollowTheTableMasks) {
  struct Case {
    uint32_t colourMask, patternMask;
    int line;
    uint32_t patternBlock, colourBlock;
  } cases[] = {
      {0xFFFFFFFF, 0xFFFFFFFF, 3, 0x0000, 0x0000},       {0xFFFFFFFF, 0xFFFFFFFF, 64 + 3, 0x0800, 0x0800},
      {0xFFFFFFFF, 0xFFFFFFFF, 128 + 3, 0x1000, 0x1000}, {~0x1800u, ~0x1800u, 64 + 3, 0x0000, 0x0000},
      {~0x1800u, ~0x1800u, 128 + 3, 0x0000, 0x0000},     {~0x1800u, 0xFFFFFFFF, 128 + 3, 0x1000, 0x0000},
  };
  vdp.colourTable = 0x2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line);
    std::fill(vram.begin(), vram.end(), 0);
    vdp.colourMask = c.colourMask;
    vdp.patternMask = c.patternMask;
    vram[vdp.nameTable + (c.line >> 3) * 32 + 1] = 9;
    // Distinct bytes in every block, so a wrong block shows.
    for (uint32_t block = 0; block < 0x1800; block += 0x800) {
      vram[block + 9 * 8 + 3] = static_cast<uint8_t>(0x81 + (block >> 11));
      vram[vdp.colourTable + block + 9 * 8 + 3] = static_cast<uint8_t>(0x52 + (block >> 11) * 0x11);
    }
    RenderGraphic2(c.line);
    const uint8_t bits = static_cast<uint8_t>(0x81 + (c.patternBlock >> 11));
    const uint8_t colour = static_cast<uint8_t>(0x52 + (c.colourBlock >> 11) * 0x11);
    ExpectBits(c.line, 8, bits, Pal(colour >> 4), Pal(colour & 15));
  }
}

// A table whose block runs past the end of VRAM continues at its start.
TEST_F(PatternTest, Graphic2TableBlocksWrapAtTheEndOfVram) {
  UseVram(0x4000);
  vdp.nameTable = 0x1800;
  vdp.patternTable = 0x3A00;  // name 0x90 row 5: 0x3A00 + 0x485 = 0x3E85
  vdp.colourTable = 0x3C00;   // 0x3C00 + 0x485 wraps to 0x0085
  vram[vdp.nameTable + 7] = 0x90;
  vram[0x3E85] = 0xC3;
  vram[0x0085] = 0x6A;
  RenderGraphic2(5);
  ExpectBits(5, 56, 0xC3, Pal(6), Pal(10));
}

TEST_F(PatternTest, MulticolourReadsOnePatternBytePerFourLines) {
  struct Case {
    int line, byte;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}, {28, 7}, {31, 7}, {32, 0}};
  for (int row = 0; row < 32; ++row) vram[vdp.nameTable + row * 32 + 2] = 6;
  for (int b = 0; b < 8; ++b) vram[6 * 8 + b] = static_cast<uint8_t>(((b + 1) << 4) | (b + 8));
  for (const Case& c : cases) {
    RenderMulticolour(c.line);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Pixel(c.line, 16 + i), Pal(c.byte + 1)) << "line " << c.line;
      EXPECT_EQ(Pixel(c.line, 20 + i), Pal(c.byte + 8)) << "line " << c.line;
    }
  }
}

TEST_F(PatternTest, Graphic3LaysSpriteMode2OverGraphic2Pixels) {
  EnableSprites();
  vdp.spriteAttributes = 0x1E00;
  vdp.spritePatterns = 0x3800;
  vram[vdp.nameTable + 0] = 1;
  vram[1 * 8 + 4] = 0xFF;
  vram[vdp.colourTable + 1 * 8 + 4] = 0x32;
  Sprite(0, 0, 4, 0, 0);  // lines 1-8, X = 4
  Sprite(1, 216, 0, 0, 0);
  vram[0x3800 + 3] = 0xC0;  // row 3 (line 4): two pixels
  vram[vdp.spriteAttributes - 512 + 3] = 13;
  RenderGraphic3(4);
  const uint16_t expected[8] = {Pal(3), Pal(3), Pal(3), Pal(3), Pal(13), Pal(13), Pal(3), Pal(3)};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(4, x), expected[x]) << x;
  EXPECT_EQ(Pixel(4, 8), Pal(0));
}

}  // namespace
}  // namespace render_test
