// Sprite mode 2 resolved into a colour line: per-row colours, the CC bit,
// early clock, the eight-per-line limit, the Y = 216 end marker and R#23.
#include <array>

#include "render_fixture.h"

namespace render_test {
namespace {

class SpriteMode2Test : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    EnableSprites();
    vdp.spriteAttributes = 0x7600;
    vdp.spritePatterns = 0x7800;
    for (int n = 0; n < 32; ++n) Sprite(n, 217, 0, 0, 0);  // parked below the screen
    for (int row = 0; row < 16; ++row) {
      vram[vdp.spritePatterns + 8 + row] = 0xFF;   // pattern 1: solid 8 x 8
      vram[vdp.spritePatterns + 32 + row] = 0xF0;  // pattern 4: left half ...
      vram[vdp.spritePatterns + 48 + row] = 0x0F;  // ... and right half
    }
    buffer.fill(0xEE);
  }
  // Every row of sprite n has colour-table byte c.
  void RowColours(int n, uint8_t c) {
    for (int row = 0; row < 16; ++row) vram[vdp.spriteAttributes - 512 + 16 * n + row] = c;
  }
  int At(int x) const { return buffer[spriteLineLeft + x]; }
  std::array<uint8_t, spriteLineLength> buffer;
};

TEST_F(SpriteMode2Test, CcBitOrsTheLowerSpriteOntoTheHigherOne) {
  struct Case {
    uint8_t colour0, colour1, colour2;
    int overlap;
  } cases[] = {
      {2, 0x45, 0, 7},     // sprite 1 with CC: 5 OR 2
      {2, 0x05, 0, 2},     // without CC sprite 0 wins
      {2, 0x40, 0x05, 7},  // colour-0 sprite 1 draws nothing but passes its CC on
      {2, 0x45, 0x41, 7},  // a chain: (1 OR 5) OR 2
      {0x42, 0x05, 0, 2},  // CC of the lowest sprite combines with nothing below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colours " << int(c.colour0) << " " << int(c.colour1) << " " << int(c.colour2));
    Sprite(0, 9, 10, 1, 0);
    Sprite(1, 9, 14, 1, 0);
    Sprite(2, c.colour2 ? 9 : 217, 14, 1, 0);
    RowColours(0, c.colour0);
    RowColours(1, c.colour1);
    RowColours(2, c.colour2);
    EXPECT_EQ(BuildSpriteLine(10, buffer.data()), c.colour2 ? 3 : 2);
    EXPECT_EQ(At(10), c.colour0 & 15);
    EXPECT_EQ(At(14), c.overlap);
    EXPECT_EQ(At(18), (c.colour2 & 15) | (c.colour1 & 15));
    EXPECT_EQ(At(22), 0);
  }
}

TEST_F(SpriteMode2Test, EachSpriteRowHasItsOwnColour) {
  for (int row = 0; row < 8; ++row) vram[vdp.spriteAttributes - 512 + row] = static_cast<uint8_t>(row + 1);
  Sprite(0, 99, 200, 1, 0);
  SpriteSpan span;
  for (int line = 100; line < 108; ++line) {
    BuildSpriteLine(line, buffer.data(), &span);
    EXPECT_EQ(At(200), line - 99) << "line " << line;
    EXPECT_EQ(span.first, 200);
    EXPECT_EQ(span.end, 208);
  }
  BuildSpriteLine(108, buffer.data(), &span);
  EXPECT_EQ(At(200), 0);
  EXPECT_EQ(span.first, span.end);
}

TEST_F(SpriteMode2Test, EarlyClockAndLargeSpritesLandInTheRightBufferBytes) {
  SetRegister(1, 0x42);
  RowColours(0, 0x89);  // EC
  RowColours(1, 0x03);
  Sprite(0, 9, 20, 5, 0);   // pattern 5 & 0xFC = 4: 0xF0 0x0F, 16 wide from 20 - 32
  Sprite(1, 9, 250, 4, 0);  // runs off the right edge
  SpriteSpan span;
  BuildSpriteLine(10, buffer.data(), &span);
  EXPECT_EQ(span.first, 0);
  EXPECT_EQ(span.end, 256);
  // Columns 12-15 of the EC sprite are display pixels 0-3; the rest is off screen.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x), 9) << x;
  EXPECT_EQ(At(4), 0);
  for (int x = 250; x < 254; ++x) EXPECT_EQ(At(x), 3) << x;
  EXPECT_EQ(At(254), 0);
  EXPECT_EQ(At(255), 0);

  // With CC on sprite 1, sprite 0 is ORed onto the line, also beside the
  // screen, where nothing else lies: byte 20 holds its column 0 alone.
  RowColours(1, 0x43);
  buffer.fill(0xEE);
  BuildSpriteLine(10, buffer.data());
  EXPECT_EQ(buffer[20], 9);
  for (int x = 250; x < 254; ++x) EXPECT_EQ(At(x), 3) << x;
}

TEST_F(SpriteMode2Test, EightSpritesPerLineAndY216EndsTheTable) {
  for (int n = 0; n < 10; ++n) {
    Sprite(n, 49, static_cast<uint8_t>(10 * n), 1, 0);
    RowColours(n, static_cast<uint8_t>(n + 1));
  }
  EXPECT_EQ(BuildSpriteLine(50, buffer.data()), 8);
  EXPECT_EQ(At(70), 8);
  EXPECT_EQ(At(80), 0);

  Sprite(3, 216, 0, 0, 0);
  EXPECT_EQ(BuildSpriteLine(50, buffer.data()), 3);
  EXPECT_EQ(At(30), 0);

  Sprite(3, 208, 0, 0, 0);  // 208 ends only the sprite-mode-1 table
  EXPECT_EQ(BuildSpriteLine(50, buffer.data()), 8);
  EXPECT_EQ(At(40), 5);
}

TEST_F(SpriteMode2Test, VerticalScrollMovesSprites) {
  RowColours(0, 6);
  SetRegister(23, 16);
  Sprite(0, 16, 0, 1, 0);
  BuildSpriteLine(0, buffer.data());
  EXPECT_EQ(At(0), 0);
  BuildSpriteLine(1, buffer.data());
  EXPECT_EQ(At(0), 6);
  Sprite(0, 10, 0, 1, 0);  // (10 - 16) AND 255 = 250, that is -6: lines 0-2
  BuildSpriteLine(0, buffer.data());
  EXPECT_EQ(At(0), 6);
  BuildSpriteLine(2, buffer.data());
  EXPECT_EQ(At(0), 6);
  BuildSpriteLine(3, buffer.data());
  EXPECT_EQ(At(0), 0);
}

TEST_F(SpriteMode2Test, DisabledSpritesLeaveAnEmptyLine) {
  RowColours(0, 6);
  Sprite(0, 9, 0, 1, 0);
  SetRegister(8, 0x02);
  EXPECT_EQ(BuildSpriteLine(10, buffer.data()), 0);
  for (int x = 0; x < 256; ++x) ASSERT_EQ(At(x), 0);
}

}  // namespace
}  // namespace render_test
