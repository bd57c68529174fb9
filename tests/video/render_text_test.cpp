// TEXT 1 and TEXT 2: character rows, vertical scroll of the character row,
// colours, blink and the 80-column squeeze.
#include "render_fixture.h"

namespace render_test {
namespace {

class TextTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    vdp.nameTable = 0x0000;
    vdp.patternTable = 0x0800;
    vdp.colourTable = 0x0A00;  // blink bits of TEXT 2
  }
  void Pattern(int name, int row, uint8_t bits) { vram[vdp.patternTable + name * 8 + row] = bits; }
};

TEST_F(TextTest, Text1DrawsSixPixelsPerCharacterBetweenBorders) {
  SetRegister(7, 0xF4);
  vram[0] = 1;  // character 0 of text row 0
  vram[3] = 2;  // character 3
  Pattern(1, 0, 0xFC);
  Pattern(2, 0, 0xA7);  // 1010 01 shown, bits 1-0 dropped
  RenderText1(0);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(0, x), Pal(4)) << x;
  for (int x = 9; x < 15; ++x) EXPECT_EQ(Pixel(0, x), Pal(15)) << x;
  const uint16_t expected[6] = {Pal(15), Pal(4), Pal(15), Pal(4), Pal(4), Pal(15)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(0, 9 + 18 + i), expected[i]) << i;
  for (int x = 249; x < 256; ++x) EXPECT_EQ(Pixel(0, x), Pal(4)) << x;
  EXPECT_EQ(Pixel(0, 15), Pal(4));
}

// The character row follows R#23, the name row stays with the display line.
TEST_F(TextTest, Text1ScrollMovesOnlyTheCharacterRow) {
  struct Case {
    int line, scroll, patternRow;
    uint8_t name;
  } cases[] = {{0, 3, 3, 1}, {5, 3, 0, 1}, {8, 0, 0, 2}, {12, 7, 3, 2}};
  SetRegister(7, 0xF1);
  vram[0] = 1;
  vram[40] = 2;  // text row 1 starts 40 names on
  for (int name = 1; name <= 2; ++name)
    for (int row = 0; row < 8; ++row) Pattern(name, row, static_cast<uint8_t>(0x80 >> row));
  for (const Case& c : cases) {
    SetRegister(23, static_cast<uint8_t>(c.scroll));
    RenderText1(c.line);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Pixel(c.line, 9 + i), i == c.patternRow ? Pal(15) : Pal(1)) << "line " << c.line << " pixel " << i;
  }
}

TEST_F(TextTest, Text1ForegroundZeroTakesTheBackdropUnlessTransparencyIsOff) {
  vram[0] = 1;
  Pattern(1, 0, 0xFC);
  SetRegister(7, 0x04);
  RenderText1(0);
  EXPECT_EQ(Pixel(0, 9), Pal(4));
  SetRegister(8, 0x22);
  RenderText1(0);
  EXPECT_EQ(Pixel(0, 9), Pal(0));
  EXPECT_EQ(Pixel(0, 0), Pal(4));
}

TEST_F(TextTest, Text2SqueezesTwoColumnsIntoEachHostPixel) {
  struct Case {
    uint8_t bits;
    bool on[3];
  } cases[] = {{0x84, {true, false, true}},
               {0x40, {true, false, false}},
               {0x13, {false, true, false}},
               {0x03, {false, false, false}},
               {0xFF, {true, true, true}}};
  SetRegister(7, 0xE2);
  vram[5] = 7;
  for (const Case& c : cases) {
    Pattern(7, 0, c.bits);
    RenderText2(0);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Pixel(0, 9 + 15 + i), c.on[i] ? Pal(14) : Pal(2)) << "bits " << int(c.bits) << " pixel " << i;
  }
  EXPECT_EQ(Pixel(0, 8), Pal(2));
  EXPECT_EQ(Pixel(0, 249), Pal(2));
}

TEST_F(TextTest, Text2BlinkBitsSelectTheBlinkColoursPerCharacter) {
  SetRegister(7, 0xF1);
  vdp.blinkForeground = 9;
  vdp.blinkBackground = 3;
  for (int c = 0; c < 80; ++c) vram[80 + c] = 1;  // text row 1
  Pattern(1, 2, 0xC0);                            // first host pixel on
  vram[vdp.colourTable + 10 + 1] = 0x80;          // row 1, second blink byte: character 8
  vram[vdp.colourTable + 10 + 9] = 0x01;          // last blink byte: character 79
  RenderText2(10);
  for (int c = 0; c < 80; ++c) {
    const bool blink = c == 8 || c == 79;
    ASSERT_EQ(Pixel(10, 9 + 3 * c), blink ? Pal(9) : Pal(15)) << "character " << c;
    ASSERT_EQ(Pixel(10, 10 + 3 * c), blink ? Pal(3) : Pal(1)) << "character " << c;
  }
}

TEST_F(TextTest, Text2NameAndBlinkRowsFollowTheirMasks) {
  SetRegister(7, 0xF1);
  vdp.blinkForeground = 9;
  vdp.blinkBackground = 3;
  // Text row 26 (line 208) starts at 2080 names; a mask of 0x7FF folds it
  // back to 32, and the blink row 260 to 4.
  vdp.nameMask = 0x7FF;
  vdp.colourMask = 0x1FF ^ 0x100;
  vram[32] = 1;
  vram[vdp.colourTable + 4] = 0x80;
  Pattern(1, 0, 0xC0);
  RenderText2(208);
  EXPECT_EQ(Pixel(208, 9), Pal(9));
  EXPECT_EQ(Pixel(208, 12), Pal(1));
}

}  // namespace
}  // namespace render_test
