// Sprite mode 1 drawn over a finished line: the four-per-line limit, the
// end marker, priority, early clock and clipping at both screen edges.
#include <array>

#include "render_fixture.h"

namespace render_test {
namespace {

class SpriteMode1Test : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    EnableSprites();
    vdp.spriteAttributes = 0x1B00;
    vdp.spritePatterns = 0x3800;
    for (int n = 0; n < 32; ++n) Sprite(n, 209, 0, 0, 0);  // parked below the screen
    line.fill(unwritten);
  }
  // Pattern p: every row the same 8 bits (and right half for 16 x 16).
  void SolidPattern(int p, uint8_t left, uint8_t right = 0) {
    for (int row = 0; row < 16; ++row) {
      vram[vdp.spritePatterns + p * 8 + row] = left;
      vram[vdp.spritePatterns + p * 8 + 16 + row] = right;
    }
  }
  // Which colour each pixel shows, 0 for untouched.
  int ColourAt(int x) const {
    for (int n = 0; n < 16; ++n)
      if (line[x] == Pal(n)) return n;
    return 0;
  }
  std::array<uint16_t, 256> line;
};

TEST_F(SpriteMode1Test, OnlyTheFirstFourSpritesOfALineAreDrawn) {
  SolidPattern(1, 0xFF);
  for (int n = 0; n < 5; ++n) Sprite(n, 9, static_cast<uint8_t>(20 * n), 1, static_cast<uint8_t>(n + 1));
  DrawSpritesMode1(10, line.data());
  for (int n = 0; n < 4; ++n) EXPECT_EQ(ColourAt(20 * n), n + 1) << "sprite " << n;
  EXPECT_EQ(ColourAt(80), 0);

  // A colour-0 sprite among the first four is not drawn but takes a place.
  line.fill(unwritten);
  Sprite(1, 9, 20, 1, 0);
  DrawSpritesMode1(10, line.data());
  EXPECT_EQ(ColourAt(20), 0);
  EXPECT_EQ(ColourAt(60), 4);
  EXPECT_EQ(ColourAt(80), 0);
}

TEST_F(SpriteMode1Test, LowerNumberedSpritesCoverHigherOnesAndY208EndsTheTable) {
  SolidPattern(1, 0xFF);
  Sprite(0, 9, 4, 1, 7);
  Sprite(1, 9, 0, 1, 9);
  Sprite(2, 208, 0, 0, 0);
  Sprite(3, 9, 100, 1, 5);
  DrawSpritesMode1(10, line.data());
  EXPECT_EQ(ColourAt(3), 9);
  EXPECT_EQ(ColourAt(4), 7);
  EXPECT_EQ(ColourAt(11), 7);
  EXPECT_EQ(ColourAt(100), 0);
}

TEST_F(SpriteMode1Test, VerticalPlacementCountsFromTheLineAfterY) {
  struct Case {
    uint8_t y;
    int line;
    bool large, shown;
  } cases[] = {
      {0, 0, false, false},   {0, 1, false, true},    {0, 8, false, true},     {0, 9, false, false},
      {255, 0, false, true},  {255, 7, false, true},  {255, 8, false, false},  {241, 0, true, true},
      {241, 15, true, false}, {100, 116, true, true}, {100, 117, true, false},
  };
  SolidPattern(0, 0x80, 0x00);
  for (const Case& c : cases) {
    SetRegister(1, c.large ? 0x42 : 0x40);
    Sprite(0, c.y, 50, 0, 3);
    line.fill(unwritten);
    DrawSpritesMode1(c.line, line.data());
    EXPECT_EQ(ColourAt(50), c.shown ? 3 : 0) << "Y " << int(c.y) << " line " << c.line;
  }
}

TEST_F(SpriteMode1Test, LargeSpritesClipAtTheEdgesAndEarlyClockMovesThemLeft) {
  struct Case {
    uint8_t x, colourByte;
    int first, last;  // display pixels covered, first > last for none
  } cases[] = {
      {250, 0x06, 250, 255}, {10, 0x86, 1, 0}, {30, 0x86, 0, 13}, {16, 0x86, 0, -1}, {17, 0x86, 0, 0}, {0, 0x06, 0, 15},
  };
  SetRegister(1, 0x42);
  SolidPattern(4, 0xFF, 0xFF);
  for (const Case& c : cases) {
    Sprite(0, 9, c.x, 6, c.colourByte);  // pattern 6 & 0xFC = 4
    line.fill(unwritten);
    DrawSpritesMode1(10, line.data());
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(ColourAt(x), x >= c.first && x <= c.last ? 6 : 0) << "X " << int(c.x) << " pixel " << x;
  }
}

// Each pixel follows its pattern bit at every X, wholly on the screen or
// cut by its right edge, over what the line held.
TEST_F(SpriteMode1Test, PixelsFollowThePatternBitsAtEveryX) {
  for (int row = 0; row < 32; ++row) vram[vdp.spritePatterns + 8 * 8 + row] = static_cast<uint8_t>(0xA7 ^ row * 29);
  for (const bool large : {false, true}) {
    SetRegister(1, large ? 0x42 : 0x40);
    const int size = large ? 16 : 8;
    for (int x = 0; x < 256; ++x) {
      Sprite(0, 20, static_cast<uint8_t>(x), 8, 12);
      std::array<uint16_t, 256> expected;
      for (int i = 0; i < 256; ++i) line[i] = expected[i] = static_cast<uint16_t>(0x4000 + i);
      const uint32_t bits = vram[vdp.spritePatterns + 8 * 8 + 5] << 8 | vram[vdp.spritePatterns + 8 * 8 + 16 + 5];
      for (int k = 0; k < size && x + k < 256; ++k)
        if (bits & (0x8000 >> k)) expected[x + k] = Pal(12);
      DrawSpritesMode1(26, line.data());
      ASSERT_EQ(line, expected) << (large ? "16 x 16" : "8 x 8") << " X " << x;
    }
  }
}

TEST_F(SpriteMode1Test, SixteenBySixteenRowsUseBothPatternHalves) {
  SetRegister(1, 0x42);
  vram[vdp.spritePatterns + 8 * 8 + 5] = 0x81;       // left half, row 5
  vram[vdp.spritePatterns + 8 * 8 + 16 + 5] = 0x01;  // right half, row 5
  Sprite(0, 20, 100, 8, 12);
  DrawSpritesMode1(26, line.data());
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ColourAt(100 + k), (k == 0 || k == 7 || k == 15) ? 12 : 0) << k;
}

TEST_F(SpriteMode1Test, GraphicModesDrawSpritesOnTheScrolledLine) {
  SolidPattern(1, 0xFF);
  SetRegister(23, 16);
  Sprite(0, 16, 0, 1, 10);
  RenderGraphic2(0);
  EXPECT_NE(Pixel(0, 0), Pal(10));
  RenderGraphic2(1);
  EXPECT_EQ(Pixel(1, 0), Pal(10));
  RenderMulticolour(8);
  EXPECT_EQ(Pixel(8, 0), Pal(10));
  RenderGraphic1(9);
  EXPECT_NE(Pixel(9, 0), Pal(10));
}

TEST_F(SpriteMode1Test, DisabledSpritesAreNotDrawn) {
  SolidPattern(1, 0xFF);
  Sprite(0, 9, 0, 1, 10);
  SetRegister(8, 0x02);
  DrawSpritesMode1(10, line.data());
  EXPECT_EQ(ColourAt(0), 0);
}

}  // namespace
}  // namespace render_test
