// Whole frames of every screen mode, set up through the VDP registers the
// way the BIOS sets them, rendered with the default palette into the 5:6:5
// host format and compared with golden pictures that were looked at.
// A missing or different golden has the rendered frame written beside it
// for a look.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "headless_host.h"
#include "machine/config.h"
#include "support/golden.h"
#include "video/renderer.h"
#include "video/vdp.h"

namespace {

// Glyphs drawn for the text and pattern scenes: 8 rows, '#' is a set bit,
// bit 7 leftmost.
const char* const glyphs[][8] = {
    {"#....#..", "#....#..", "#....#..", ".#..#...", ".#..#...", "..##....", "..##....", "........"},  // V
    {"######..", "#.......", "#.......", "#####...", "#.......", "#.......", "######..", "........"},  // E
    {"#....#..", ".#..#...", "..##....", "..##....", "..##....", ".#..#...", "#....#..", "........"},  // X
    {"..##....", ".#..#...", "#....#..", "######..", "#....#..", "#....#..", "#....#..", "........"},  // A
    {"######..", "#.......", "#.......", "#####...", "#.......", "#.......", "#.......", "........"},  // F
    {"########", "#......#", "#.####.#", "#.#..#.#", "#.#..#.#", "#.####.#", "#......#", "########"},  // box
};
constexpr int glyphCount = 6;

void PutGlyphs(uint32_t patternTable) {
  for (int g = 0; g < glyphCount; ++g)
    for (int row = 0; row < 8; ++row) {
      uint8_t bits = 0;
      for (int i = 0; i < 8; ++i)
        if (glyphs[g][row][i] == '#') bits |= static_cast<uint8_t>(0x80 >> i);
      VramAt(patternTable + (g + 1) * 8 + row) = bits;
    }
}

void Text1Scene() {
  PutGlyphs(0x0800);
  for (int i = 0; i < 960; ++i) VramAt(i) = static_cast<uint8_t>(i % 7 == 6 ? 0 : 1 + (i / 40 + i) % glyphCount);
}

void Text2Scene() {
  PutGlyphs(0x1000);
  for (int i = 0; i < 80 * 27; ++i) VramAt(i) = static_cast<uint8_t>(i % 9 == 8 ? 0 : 1 + (i / 80 + i) % glyphCount);
  for (int i = 0; i < 270; ++i) VramAt(0x0800 + i) = static_cast<uint8_t>((i / 10) % 3 == 1 ? 0xF0 : 0x00);
}

// Sprites for sprite mode 1 at attribute table 0x1B00, patterns at 0x3800.
void SpriteMode1Scene() {
  PutGlyphs(0x3800 - 8);  // pattern n = glyph n
  const uint8_t sprites[][4] = {
      {40, 100, 0, 15},   {44, 104, 1, 8},  {100, 250, 2, 10},  // clipped on the right
      {120, 20, 3, 0x8D},                                       // early clock: 12 pixels left of the screen
      {150, 60, 5, 11},   {150, 80, 5, 12}, {150, 100, 5, 13},
      {150, 120, 5, 14},  {150, 140, 5, 2},  // fifth sprite on its lines: not shown
      {208, 0, 0, 0},     {60, 60, 0, 15},   // after the end marker: not shown
  };
  for (int n = 0; n < 11; ++n)
    for (int i = 0; i < 4; ++i) VramAt(0x1B00 + 4 * n + i) = sprites[n][i];
}

void Graphic1Scene() {
  PutGlyphs(0x0000);
  for (int i = 0; i < 768; ++i) VramAt(0x1800 + i) = static_cast<uint8_t>(((i / 32 + i) % 8) * 8 + 1 + i % glyphCount);
  for (int n = 0; n < 64 * 8; n += 8) PutGlyphs(n);  // every block of 8 names has the glyphs
  for (int c = 0; c < 32; ++c) VramAt(0x2000 + c) = static_cast<uint8_t>(((c % 15) + 1) << 4 | (c % 3 == 0 ? 1 : 0));
  SpriteMode1Scene();
}

void Graphic2Scene() {
  for (int i = 0; i < 768; ++i) VramAt(0x1800 + i) = static_cast<uint8_t>(i & 255);
  for (int third = 0; third < 3; ++third)
    for (int n = 0; n < 256; ++n)
      for (int row = 0; row < 8; ++row) {
        const uint32_t offset = third * 2048 + n * 8 + row;
        VramAt(offset) = static_cast<uint8_t>(third == 0 ? 0xF0 >> (row & 3) : third == 1 ? 0xAA : 0x81 << (row & 1));
        VramAt(0x2000 + offset) = static_cast<uint8_t>(((n + row) % 15 + 1) << 4 | ((n >> 4) % 15 + 1));
      }
  SpriteMode1Scene();
}

void MulticolourScene() {
  for (int i = 0; i < 768; ++i) VramAt(0x0800 + i) = static_cast<uint8_t>((i / 128) * 32 + (i % 32));
  for (int n = 0; n < 256; ++n)
    for (int b = 0; b < 8; ++b) VramAt(n * 8 + b) = static_cast<uint8_t>(((n + b) % 16) << 4 | ((n * 3 + b) % 16));
  SpriteMode1Scene();
}

// Sprites for sprite mode 2 with colour lines; attribute table at `table`,
// patterns at `patterns`.
void SpriteMode2Scene(uint32_t table, uint32_t patterns) {
  for (int p = 0; p < 8; ++p)
    for (int row = 0; row < 32; ++row) VramAt(patterns + p * 32 + row) = row < 16 ? 0xFF : (p & 1 ? 0xF0 : 0xFF);
  const uint8_t sprites[][4] = {
      {30, 40, 0, 0},    {38, 48, 4, 0},    // sprite 1 ORed over sprite 0 (CC)
      {80, 120, 8, 0},   {88, 128, 12, 0},  // no CC: sprite 2 covers sprite 3
      {140, 248, 16, 0}, {160, 10, 20, 0},  // right edge; early clock
      {216, 0, 0, 0},
  };
  for (int n = 0; n < 7; ++n)
    for (int i = 0; i < 4; ++i) VramAt(table + 4 * n + i) = sprites[n][i];
  const uint8_t colours[6] = {0x02, 0x45, 0x0A, 0x0C, 0x0F, 0x88};
  for (int n = 0; n < 6; ++n)
    for (int row = 0; row < 16; ++row)
      VramAt(table - 512 + 16 * n + row) = static_cast<uint8_t>(n == 0 ? (row < 8 ? 0x02 : 0x06) : colours[n]);
}

void Graphic3Scene() {
  Graphic2Scene();
  for (int i = 0; i < 128; ++i) VramAt(0x1B00 + i) = 0;
  SpriteMode2Scene(0x1E00, 0x3800);
}

// Bitmap scenes: vertical colour bars over the top half, a diagonal ramp
// below.
void Graphic4Scene() {
  for (int y = 0; y < 212; ++y)
    for (int k = 0; k < 128; ++k) {
      const int left = y < 106 ? k / 8 : (k + y) / 4 % 16, right = y < 106 ? k / 8 : (k + y + 1) / 4 % 16;
      VramAt(y * 128 + k) = static_cast<uint8_t>(left << 4 | right);
    }
  SpriteMode2Scene(0x7600, 0x7800);
}

void Graphic5Scene() {
  for (int y = 0; y < 212; ++y)
    for (int k = 0; k < 128; ++k) {
      const int c = y < 106 ? k / 32 : (k + y) / 8 % 4;
      VramAt(y * 128 + k) = static_cast<uint8_t>(c << 6 | ((c + 1) & 3) << 4 | c << 2 | ((c + 2) & 3));
    }
  SpriteMode2Scene(0x7600, 0x7800);
}

void Graphic6Scene() {
  for (int y = 0; y < 212; ++y)
    for (int x = 0; x < 256; ++x) {
      const int c = y < 106 ? x / 16 : (x + y) / 8 % 16;
      VramAt(y * 256 + x) = static_cast<uint8_t>(c << 4 | (15 - c));
    }
  SpriteMode2Scene(0xFA00, 0xF000);
}

void Graphic7Scene() {
  for (int y = 0; y < 212; ++y)
    for (int x = 0; x < 256; ++x)
      VramAt(y * 256 + x) = static_cast<uint8_t>(y < 128 ? (y / 8) * 16 + x / 16 : (x + y) & 255);
  SpriteMode2Scene(0xFA00, 0xF000);
}

// YJK: luminance rises to the right, J changes down the screen and K
// across each quarter; with attributes the bottom half is palette bars.
void YjkScene(bool attributes) {
  for (int y = 0; y < 212; ++y)
    for (int x = 0; x < 256; x += 4) {
      const int j = (y / 7) - 15, k = ((x / 4) % 16) * 4 - 32;
      const uint8_t low[4] = {static_cast<uint8_t>(k & 7), static_cast<uint8_t>((k >> 3) & 7),
                              static_cast<uint8_t>(j & 7), static_cast<uint8_t>((j >> 3) & 7)};
      for (int i = 0; i < 4; ++i) {
        uint8_t byte = static_cast<uint8_t>(((x + i) / 8) << 3 | low[i]);
        if (attributes) {
          byte &= 0xF7;
          if (y >= 106) byte = static_cast<uint8_t>(((x / 16) << 4) | 0x08);
        }
        VramAt(y * 256 + x + i) = byte;
      }
    }
  SpriteMode2Scene(0xFA00, 0xF000);
}

struct ScreenCase {
  const char* name;
  std::vector<std::pair<int, uint8_t>> registers;
  void (*scene)();
};

const ScreenCase screenCases[] = {
    {"text1", {{0, 0x00}, {1, 0x50}, {2, 0x00}, {4, 0x01}, {7, 0xF4}}, Text1Scene},
    {"text2", {{0, 0x04}, {1, 0x50}, {2, 0x03}, {3, 0x27}, {4, 0x02}, {7, 0xF4}, {12, 0x1A}, {9, 0x80}}, Text2Scene},
    {"graphic1",
     {{0, 0x00}, {1, 0x62}, {2, 0x06}, {3, 0x80}, {4, 0x00}, {5, 0x36}, {6, 0x07}, {7, 0x05}},
     Graphic1Scene},
    {"graphic2",
     {{0, 0x02}, {1, 0x62}, {2, 0x06}, {3, 0xFF}, {4, 0x03}, {5, 0x36}, {6, 0x07}, {7, 0x04}, {18, 0x0D}},
     Graphic2Scene},
    {"multicolour", {{0, 0x00}, {1, 0x6A}, {2, 0x02}, {4, 0x00}, {5, 0x36}, {6, 0x07}, {7, 0x06}}, MulticolourScene},
    {"graphic3",
     {{0, 0x04}, {1, 0x62}, {2, 0x06}, {3, 0xFF}, {4, 0x03}, {5, 0x3F}, {6, 0x07}, {7, 0x04}, {8, 0x08}},
     Graphic3Scene},
    {"graphic4",
     {{0, 0x06}, {1, 0x62}, {2, 0x1F}, {5, 0xEF}, {6, 0x0F}, {7, 0x07}, {8, 0x08}, {9, 0x80}},
     Graphic4Scene},
    {"graphic5",
     {{0, 0x08}, {1, 0x62}, {2, 0x1F}, {5, 0xEF}, {6, 0x0F}, {7, 0x06}, {8, 0x08}, {9, 0x80}},
     Graphic5Scene},
    {"graphic6",
     {{0, 0x0A}, {1, 0x62}, {2, 0x1F}, {5, 0xF7}, {11, 0x01}, {6, 0x1E}, {7, 0x0D}, {8, 0x08}, {9, 0x80}},
     Graphic6Scene},
    {"graphic7",
     {{0, 0x0E}, {1, 0x62}, {2, 0x1F}, {5, 0xF7}, {11, 0x01}, {6, 0x1E}, {7, 0x1C}, {8, 0x08}, {9, 0x80}, {18, 0x70}},
     Graphic7Scene},
    {"yjk",
     {{0, 0x0E}, {1, 0x62}, {2, 0x1F}, {5, 0xF7}, {11, 0x01}, {6, 0x1E}, {7, 0x00}, {8, 0x08}, {9, 0x80}, {25, 0x08}},
     [] { YjkScene(false); }},
    {"yjk_attributes",
     {{0, 0x0E}, {1, 0x62}, {2, 0x1F}, {5, 0xF7}, {11, 0x01}, {6, 0x1E}, {7, 0x00}, {8, 0x08}, {9, 0x80}, {25, 0x18}},
     [] { YjkScene(true); }},
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenTest : public testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    SetHost(&headlessHost);
    InstallRenderers();
    frame.assign(320 * 240, 0);
    frameBuffer = frame.data();
    BuildHostColourTables();
    machineConfig = MachineConfig{};
    machineConfig.model = ModelMsx2Plus;
    vram.assign(0x20000, 0);
    vdp.vram = vram.data();
    vdp.vramSize = static_cast<uint32_t>(vram.size());
    VdpReset();
  }
  void TearDown() override {
    vdp.vram = nullptr;
    vdp.vramSize = 0;
    frameBuffer = nullptr;
  }
  // One frame as the scanline handler renders it.
  void RenderFrame() {
    const int lines = (vdp.registers[9] & 0x80) ? 212 : 192;
    for (int line = 0; line < lines; ++line) {
      if ((vdp.registers[25] & 0x08) && (vdp.screenMode == 7 || vdp.screenMode == 8))
        ((vdp.registers[25] & 0x10) ? RenderYjkAttributes : RenderYjk)(line);
      else
        lineRenderers[vdp.screenMode](line);
    }
  }
  std::vector<uint8_t> vram;
  std::vector<uint16_t> frame;
};

TEST_P(ScreenTest, FrameMatchesItsGoldenPicture) {
  const ScreenCase& c = GetParam();
  for (const auto& [reg, value] : c.registers) VdpWriteRegister(reg, value);
  vdp.blinkForeground = vdp.registers[12] >> 4;
  vdp.blinkBackground = vdp.registers[12] & 15;
  c.scene();
  RenderFrame();

  const std::string golden = std::string(VEXA_FIXTURE_DIR) + "/render_" + c.name + ".png";
  EXPECT_TRUE(MatchesGoldenFrame565(golden, frame.data(), 320, 240));
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ScreenTest, testing::ValuesIn(screenCases),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
