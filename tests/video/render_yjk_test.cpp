// The YJK display: colour conversion, the shared J and K of a group, the
// horizontal scroll with its page switch, attributes and sprites.
#include "render_fixture.h"

namespace render_test {
namespace {

class YjkTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    vdp.spriteAttributes = 0xFA00;
    vdp.spritePatterns = 0xF000;
    for (int n = 0; n < 32; ++n) Sprite(n, 217, 0, 0, 0);
  }
  // Index into the 256 colours of Y, J and K, as the conversion gives it.
  static int Expected(int y, int j, int k) {
    auto clamp = [](int v) { return v < 0 ? 0 : v > 31 ? 31 : v; };
    const int r = clamp(y + j), g = clamp(y + k), b = clamp((5 * y - 2 * j - k) / 4);
    return (g & 0x1C) * 8 + (r & 0x1C) + (b >> 3);
  }
};

TEST_F(YjkTest, GroupsShareJAndKAndEachByteHasItsLuminance) {
  struct Case {
    uint8_t bytes[4];
    int index[4];
  } cases[] = {
      {{0xF8, 0xF8, 0xF8, 0xF8}, {0xFF, 0xFF, 0xFF, 0xFF}},  // Y 31, J = K = 0: B 38 clamps to 31
      {{0x80, 0x84, 0x80, 0x80}, {0x13, 0x13, 0x13, 0x13}},  // K = 0x20 is -32: G clamps to 0
      {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {{0x43, 0x81, 0xC5, 0xF8},  // K = 3 + 8 = 11, J = 5 + 0 = 5
       {Expected(8, 5, 11), Expected(16, 5, 11), Expected(24, 5, 11), Expected(31, 5, 11)}},
      {{0x7F, 0x7F, 0x7F, 0x7F},  // K = J = 63, that is -1
       {Expected(15, -1, -1), Expected(15, -1, -1), Expected(15, -1, -1), Expected(15, -1, -1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes " << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2])
                                    << " " << int(c.bytes[3]));
    for (int i = 0; i < 4; ++i) vram[3 * 256 + 40 + i] = c.bytes[i];
    RenderYjk(3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(3, 44 + i), Pal256(c.index[i])) << "pixel " << i;
  }
  EXPECT_EQ(Expected(16, 0, -32), 0x13);
}

// Every pair of J and K, each with a spread of luminances.
TEST_F(YjkTest, ConversionMatchesTheFormulaForEveryJAndK) {
  for (int first = 0; first < 4096; first += 63) {
    for (int g = 0; g < 63; ++g) {
      const int pair = (first + g) & 4095, k = pair & 63, j = pair >> 6;
      const int low[4] = {k & 7, k >> 3, j & 7, j >> 3};
      for (int i = 0; i < 4; ++i) vram[4 * g + i] = static_cast<uint8_t>((((pair * 7 + i * 13) & 31) << 3) | low[i]);
    }
    RenderYjk(0);
    for (int g = 0; g < 63; ++g) {
      const int pair = (first + g) & 4095, k = pair & 63, j = pair >> 6;
      for (int i = 0; i < 4; ++i) {
        const int y = (pair * 7 + i * 13) & 31;
        ASSERT_EQ(Pixel(0, 4 + 4 * g + i), Pal256(Expected(y, j >= 32 ? j - 64 : j, k >= 32 ? k - 64 : k)))
            << "Y " << y << " J " << j << " K " << k;
      }
    }
  }
}

TEST_F(YjkTest, FirstFourPixelsAreBorderAndTheImageStartsAtPixel4) {
  SetRegister(7, 0x1C);
  for (int x = 0; x < 256; ++x) vram[x] = 0xF8;
  RenderYjk(0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(0, x), Pal256(0x1C)) << x;
  for (int x = 4; x < 256; ++x) ASSERT_EQ(Pixel(0, x), Pal256(0xFF)) << x;
  EXPECT_EQ(frame[0], Pal256(0x1C));
}

// Pixel 4 shows the row byte at the scroll offset; luminance 1 to 31 marks
// the byte read.
TEST_F(YjkTest, HorizontalScrollMovesTheReadWindow) {
  struct Case {
    uint8_t r25, r26, r27;
    uint32_t first;  // offset from the row of the first byte shown
  } cases[] = {
      {0x08, 0x01, 0x00, 8}, {0x08, 0x00, 0x03, 0},       {0x08, 0x00, 0x05, 4},       {0x08, 0x1F, 0x07, 252},
      {0x08, 0x20, 0x00, 0}, {0x09, 0x20, 0x00, 0x10000}, {0x09, 0x21, 0x00, 0x10008}, {0x09, 0x1F, 0x00, 248},
  };
  const int line = 20;
  const uint32_t row = line * 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R#25 " << int(c.r25) << " R#26 " << int(c.r26) << " R#27 " << int(c.r27));
    std::fill(vram.begin(), vram.end(), 0);
    vram[row + c.first] = 0x08;      // Y = 1
    vram[row + c.first + 4] = 0x10;  // Y = 2, runs into the next row for large offsets
    SetRegister(25, c.r25);
    SetRegister(26, c.r26);
    SetRegister(27, c.r27);
    RenderYjk(line);
    EXPECT_EQ(Pixel(line, 4), Pal256(Expected(1, 0, 0)));
    EXPECT_EQ(Pixel(line, 8), Pal256(Expected(2, 0, 0)));
  }
}

TEST_F(YjkTest, ScrolledReadsWrapAtTheEndOfVram) {
  vdp.nameTable = 0x10000;
  SetRegister(23, 255);  // row 255 of the upper page: 0x1FF00
  SetRegister(26, 0x1F);
  SetRegister(27, 0x00);  // h = 248: bytes 0x1FFF8 to 0x200F3
  vram[0x1FFF8] = 0xF8;
  vram[0] = 0xF8;
  RenderYjk(0);
  EXPECT_EQ(Pixel(0, 4), Pal256(0xFF));
  EXPECT_EQ(Pixel(0, 12), Pal256(0xFF));
  EXPECT_EQ(Pixel(0, 16), Pal256(0x00));
}

TEST_F(YjkTest, AttributeBitShowsAPaletteColour) {
  SetRegister(25, 0x18);
  SetRegister(26, 0x01);  // no scroll with attributes
  const uint32_t row = 9 * 256;
  const uint8_t bytes[4] = {0x98, 0x41, 0xF0, 0x0A};  // K = 0 + 1 * 8, J = 0 + 2 * 8
  for (int i = 0; i < 4; ++i) vram[row + i] = bytes[i];
  RenderYjkAttributes(9);
  EXPECT_EQ(Pixel(9, 4), Pal(9));
  EXPECT_EQ(Pixel(9, 5), Pal256(Expected(8, 16, 8)));
  EXPECT_EQ(Pixel(9, 6), Pal256(Expected(30, 16, 8)));
  EXPECT_EQ(Pixel(9, 7), Pal(0));  // attribute colour 0 follows the backdrop rule
}

TEST_F(YjkTest, SpritesUseThePalette) {
  EnableSprites();
  for (int row = 0; row < 8; ++row) vram[vdp.spritePatterns + 8 + row] = 0xFF;
  vram[vdp.spriteAttributes - 512 + 0] = 12;
  Sprite(0, 255, 0, 1, 0);  // lines 0-6, pixels 0-7
  for (int x = 0; x < 256; ++x) vram[x] = 0xF8;
  RenderYjk(0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(0, x), Pal(12)) << x;
  EXPECT_EQ(Pixel(0, 8), Pal256(0xFF));
  RenderYjkAttributes(0);
  EXPECT_EQ(Pixel(0, 2), Pal(12));
}

}  // namespace
}  // namespace render_test
