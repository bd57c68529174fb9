// The shared line frame: renderer table, host colour tables, borders with
// the display adjust, and the backdrop rule for colour 0.
#include "render_fixture.h"

namespace render_test {
namespace {

using FrameTest = RenderTest;

TEST_F(FrameTest, RendererTableSelectsOneRendererPerModeNumber) {
  const LineRenderer expected[14] = {RenderText1,    RenderGraphic1, RenderGraphic2,      RenderMulticolour,
                                     RenderGraphic3, RenderGraphic4, RenderGraphic5,      RenderGraphic6,
                                     RenderGraphic7, nullptr,        RenderYjkAttributes, RenderYjkAttributes,
                                     RenderYjk,      RenderText2};
  for (int mode = 0; mode < 14; ++mode) EXPECT_EQ(lineRenderers[mode], expected[mode]) << "mode " << mode;
  EXPECT_EQ(screenWidth, 320);
  EXPECT_EQ(screenHeight, 240);
}

TEST_F(FrameTest, HostPalette256UsesTwoBitsPerComponent) {
  struct Case {
    int index;
    uint16_t host;
  } cases[] = {
      {0x00, 0x1000}, {0xE0, 0x10F0}, {0xFF, 0x1FFF},
      {0x1C, 0x1F00}, {0x03, 0x100F}, {0x24, 0x1000},  // the low bits of red and green are ignored
      {0x49, 0x1555}, {0x92, 0x1AAA}, {0xDB, 0x1FFF},
  };
  for (const Case& c : cases) EXPECT_EQ(hostPalette256[c.index], c.host) << "index " << c.index;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(hostPalette256[i], Pal256(i)) << "index " << i;
}

TEST_F(FrameTest, BuildHostColourTablesClearsThePaletteAndEntryZeroGoesToHostColourZero) {
  BuildHostColourTables();
  EXPECT_EQ(hostColourZero, 0u);
  for (uint32_t colour : hostPalette) EXPECT_EQ(colour, 0u);
  SetPaletteEntry(0, 0xF0, 0, 0);
  SetPaletteEntry(5, 0, 0xF0, 0);
  EXPECT_EQ(hostColourZero, 0x1F00u);
  EXPECT_EQ(hostPalette[0], 0u);
  EXPECT_EQ(hostPalette[5], 0x10F0u);
}

// Every host row of a 192-line frame: border above, beside and below the
// display area, display pixels left to the renderer.
TEST_F(FrameTest, BordersSurroundTheDisplayAreaForEveryAdjust) {
  struct Case {
    uint8_t r18, r9;
    int firstRow, left, right, lines;
  } cases[] = {
      {0x00, 0x00, 18, 32, 32, 192}, {0x07, 0x00, 18, 25, 39, 192}, {0x70, 0x00, 11, 32, 32, 192},
      {0x0F, 0x00, 18, 33, 31, 192}, {0x80, 0x00, 26, 32, 32, 192}, {0x08, 0x80, 8, 40, 24, 212},
      {0x90, 0x80, 15, 32, 32, 212},
  };
  const uint16_t border = 0x0B0B;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R#18 " << int(c.r18) << " R#9 " << int(c.r9));
    frame.assign(320 * 240, unwritten);
    SetRegister(18, c.r18);
    SetRegister(9, c.r9);
    for (int line = 0; line < c.lines; ++line) {
      uint16_t* start = LineStart(line, border);
      ASSERT_EQ(start, frameBuffer + (c.firstRow + line) * 320 + c.left);
    }
    EXPECT_EQ(topBorder, c.firstRow);
    for (int row = 0; row < 240; ++row) {
      const bool display = row >= c.firstRow && row < c.firstRow + c.lines;
      int borderCount = 0;
      for (int x = 0; x < 320; ++x) borderCount += frame[row * 320 + x] == border;
      if (!display) {
        ASSERT_EQ(borderCount, 320) << "row " << row;
        continue;
      }
      ASSERT_EQ(borderCount, c.left + c.right) << "row " << row;
      ASSERT_EQ(frame[row * 320 + c.left - 1], border);
      ASSERT_EQ(frame[row * 320 + c.left], unwritten);
      ASSERT_EQ(frame[row * 320 + 319 - c.right], unwritten);
    }
  }
}

TEST_F(FrameTest, RowsBelowThePictureGetNoPosition) {
  SetRegister(9, 0x80);
  SetRegister(18, 0x80);  // 212 lines moved down by 8: display line 0 on row 16
  EXPECT_NE(LineStart(0, 1), nullptr);
  EXPECT_NE(LineStart(223, 1), nullptr);
  EXPECT_EQ(LineStart(224, 1), nullptr);
  EXPECT_EQ(LineStart(255, 1), nullptr);
}

TEST_F(FrameTest, ColourZeroShowsTheBackdropUnlessTransparencyIsOff) {
  struct Case {
    uint8_t background, r8;
    uint16_t entryZero;
  } cases[] = {
      {4, 0x00, Pal(4)},
      {4, 0x20, Pal(0)},
      {0, 0x00, Pal(0)},
      {15, 0x00, Pal(15)},
  };
  for (const Case& c : cases) {
    SetRegister(7, c.background);
    SetRegister(8, c.r8);
    LineStart(5, 0);
    EXPECT_EQ(hostPalette[0], c.entryZero) << "background " << int(c.background) << " R#8 " << int(c.r8);
  }
}

// With the display disabled every renderer writes its border colour over
// the whole line, sprites included.
TEST_F(FrameTest, DisabledDisplayShowsTheBorderColour) {
  struct Case {
    const char* name;
    LineRenderer render;
    uint16_t border;
  } cases[] = {
      {"text 1", RenderText1, Pal(6)},
      {"text 2", RenderText2, Pal(6)},
      {"graphic 1", RenderGraphic1, Pal(6)},
      {"graphic 2", RenderGraphic2, Pal(6)},
      {"multicolour", RenderMulticolour, Pal(6)},
      {"graphic 3", RenderGraphic3, Pal(6)},
      {"graphic 4", RenderGraphic4, Pal(6)},
      {"graphic 5", RenderGraphic5, Pal(2)},
      {"graphic 6", RenderGraphic6, Pal(6)},
      {"graphic 7", RenderGraphic7, Pal256(0xF6)},
      {"yjk", RenderYjk, Pal256(0xF6)},
      {"yjk attributes", RenderYjkAttributes, Pal256(0xF6)},
  };
  SetRegister(7, 0xF6);
  SetRegister(1, 0x00);
  EnableSprites();
  vdp.spritePatterns = 0x3800;
  Poke(0x3800, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Sprite(0, 0xFF, 0, 0, 15);  // 8 x 8 solid sprite over lines 0-6 in both sprite modes
  Poke(vdp.spriteAttributes - 512 + vram.size(), {15, 15, 15, 15, 15, 15, 15, 15});
  for (const Case& c : cases) {
    frame.assign(320 * 240, unwritten);
    c.render(0);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(Pixel(0, x), c.border) << c.name << " pixel " << x;
    EXPECT_EQ(frame[0], c.border) << c.name;
  }
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// Any register values, table bases and VRAM contents: every renderer keeps
// its reads inside VRAM and its writes inside the frame buffer (the
// sanitizer builds check both), on every line.
TEST_F(FrameTest, RenderersStayInsideVramAndTheFrameForAnyState) {
  const LineRenderer renderers[] = {RenderText1,       RenderText2,    RenderGraphic1, RenderGraphic2,
                                    RenderMulticolour, RenderGraphic3, RenderGraphic4, RenderGraphic5,
                                    RenderGraphic6,    RenderGraphic7, RenderYjk,      RenderYjkAttributes};
  uint32_t seed = 1;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int round = 0; round < 40; ++round) {
    UseVram(round % 2 ? 0x4000 : 0x20000);
    for (uint8_t& b : vram) b = static_cast<uint8_t>(next() >> 24);
    for (uint8_t& r : vdp.registers) r = static_cast<uint8_t>(next() >> 24);
    vdp.registers[1] |= 0x40;
    vdp.nameTable = next();
    vdp.colourTable = next();
    vdp.patternTable = next();
    vdp.spriteAttributes = next();
    vdp.spritePatterns = next();
    vdp.nameMask = next();
    vdp.colourMask = next();
    vdp.patternMask = next();
    vdp.foregroundColour = static_cast<uint8_t>(next() >> 28);
    vdp.backgroundColour = static_cast<uint8_t>(next() >> 28);
    vdp.blinkForeground = static_cast<uint8_t>(next() >> 28);
    vdp.blinkBackground = static_cast<uint8_t>(next() >> 28);
    for (LineRenderer render : renderers)
      for (int line = 0; line < 256; ++line) render(line);
  }
  SUCCEED();
}

}  // namespace
}  // namespace render_test
