// The shown picture: frame copy, on-screen message, font and update period.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless_host.h"
#include "machine/config.h"
#include "machine/user_input.h"
#include "ports/ports.h"
#include "support/host.h"
#include "video/renderer.h"
#include "video/vdp.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 240;

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallRenderers();
    machineConfig = MachineConfig{};
    ResetUserInput();
    frame.assign(Width * Height, 0x1234);
    frameBuffer = frame.data();
    screen.assign(Width * Height, 0x5555);
  }
  void TearDown() override {
    ClearMessage();
    frameBuffer = nullptr;
  }
  uint16_t At(int x, int y) const { return screen[y * Width + x]; }
  uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(screen.data()); }
  // Rows of the screen that DrawMessage wrote to.
  std::vector<int> TouchedRows() const {
    std::vector<int> rows;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if (At(x, y) != 0x5555) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  std::vector<uint16_t> frame;
  std::vector<uint16_t> screen;
};

TEST_F(Display, FontLayout) {
  const uint8_t letterA[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
  EXPECT_EQ(0, std::memcmp(&MessageFont[0x41 * 8], letterA, 8));
  for (int row = 0; row < 8; ++row) EXPECT_EQ(MessageFont[row], 0) << "glyph 0";
  for (int c = 0x21; c < 0x7F; ++c) {
    uint8_t any = 0;
    for (int row = 0; row < 8; ++row) {
      any |= MessageFont[c * 8 + row];
      EXPECT_EQ(MessageFont[c * 8 + row] & 0x03, 0) << "glyph " << c << " is wider than six pixels";
    }
    EXPECT_NE(any, 0) << "glyph " << c << " is blank";
  }
  // No two printable glyphs look the same.
  for (int a = 0x21; a < 0x7F; ++a)
    for (int b = a + 1; b < 0x7F; ++b)
      EXPECT_NE(0, std::memcmp(&MessageFont[a * 8], &MessageFont[b * 8], 8)) << char(a) << " and " << char(b);
}

TEST_F(Display, DiskMessageIsThreeOpaqueBandsInTheMiddle) {
  const char* text = "\n Disk A: AB \n\n";  // 4 lines, 12 columns
  SetMessage(text);
  DrawMessage(Pixels(), Width * 2);
  const int top = 120 - 4 * 4;
  const int left = 160 - 12 * 4;
  const std::vector<int> rows = TouchedRows();
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows.front(), top);
  EXPECT_EQ(rows.back(), top + 23);
  for (int y = top; y < top + 24; ++y) {
    EXPECT_EQ(At(left - 1, y), 0x5555);
    EXPECT_EQ(At(left + 96, y), 0x5555);
    for (int x = left; x < left + 96; ++x) {
      const uint16_t pixel = At(x, y);
      ASSERT_TRUE(pixel == 0x0000 || pixel == 0xFFFF) << x << "," << y;
      // The first and last bands are empty.
      if (y < top + 8 || y >= top + 16) {
        ASSERT_EQ(pixel, 0x0000) << x << "," << y;
      }
    }
  }
  // The drive letter sits in cell 6 of the middle band.
  for (int row = 0; row < 8; ++row)
    for (int i = 0; i < 8; ++i) {
      const bool set = MessageFont[0x41 * 8 + row] & (0x80 >> i);
      EXPECT_EQ(At(left + 6 * 8 + i, top + 8 + row), set ? 0xFFFF : 0x0000);
    }
}

TEST_F(Display, ShorterLinesArePaddedWithBlankCells) {
  SetMessage("ABCD\nA\n");
  DrawMessage(Pixels(), Width * 2);
  const int top = 120 - 3 * 4, left = 160 - 4 * 4;
  EXPECT_EQ(TouchedRows().size(), 16u);
  for (int y = top + 8; y < top + 16; ++y)
    for (int x = left + 8; x < left + 32; ++x) ASSERT_EQ(At(x, y), 0x0000);
}

TEST_F(Display, TextWithoutALineEndIsMeasuredButNotDrawn) {
  SetMessage("no line end here");
  DrawMessage(Pixels(), Width * 2);
  EXPECT_TRUE(TouchedRows().empty());
}

TEST_F(Display, WideMessageStartsAtTheLeftAndIsCutAtTheRight) {
  const std::string line(50, 'W');
  SetMessage((line + "\n").c_str());
  // A screen with exactly 320 x 240 pixels: anything past the right edge
  // would land in the next row.
  DrawMessage(Pixels(), Width * 2);
  const int top = 120 - 2 * 4;
  EXPECT_EQ(TouchedRows(), (std::vector<int>{top, top + 1, top + 2, top + 3, top + 4, top + 5, top + 6, top + 7}));
  EXPECT_EQ(At(0, top), 0xFFFF);  // W's top-left pixel
  for (int y = top; y < top + 8; ++y) EXPECT_NE(At(Width - 8, y), 0x5555);
}

TEST_F(Display, TallMessageIsCutAtTheBottom) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "X\n";
  SetMessage(text.c_str());
  std::vector<uint16_t> exact(Width * Height, 0x5555);
  screen.swap(exact);
  DrawMessage(Pixels(), Width * 2);  // under ASan a row past the end would be caught
  EXPECT_EQ(TouchedRows().size(), static_cast<size_t>(Height));
}

TEST_F(Display, MessageLastsFiftyOneUpdatesAndANewOneRestartsTheCount) {
  SetMessage("first\n");
  int drawn = 0;
  for (int update = 0; update < 60; ++update) {
    screen.assign(Width * Height, 0x5555);
    ComposeFrame(Pixels(), Width * 2);
    if (At(160, 116) != 0x1234) ++drawn;
    if (update == 9) {
      SetMessage("second\n");
      EXPECT_EQ(messageFramesLeft, 50);
    }
  }
  EXPECT_EQ(drawn, 10 + 50);
  SetMessage("third\n");
  for (int update = 0; update < 51; ++update) ComposeFrame(Pixels(), Width * 2);
  EXPECT_EQ(messageText, nullptr);
  EXPECT_EQ(messageFramesLeft, 0);
}

TEST_F(Display, FrameIsCopiedRowByRowIntoAWiderScreen) {
  for (int i = 0; i < Width * Height; ++i) frame[i] = static_cast<uint16_t>(i * 7);
  const int pitch = Width * 2 + 64;
  std::vector<uint8_t> wide(static_cast<size_t>(pitch) * Height, 0xEE);
  ComposeFrame(wide.data(), pitch);
  for (int y = 0; y < Height; ++y) {
    ASSERT_EQ(0, std::memcmp(wide.data() + y * pitch, &frame[y * Width], Width * 2)) << "row " << y;
    for (int i = Width * 2; i < pitch; ++i) ASSERT_EQ(wide[y * pitch + i], 0xEE) << "row " << y;
  }
  ComposeFrame(Pixels(), Width * 2);
  EXPECT_EQ(screen, frame);
}

TEST_F(Display, UpdatePeriodFollowsR9AfterTheNextUpdate) {
  const struct {
    int framesPerUpdate;
    uint8_t r9;
    unsigned period;
  } cases[] = {{2, 0x00, 32}, {2, 0x02, 40}, {1, 0x00, 16}, {1, 0x02, 20}, {3, 0x80, 48}};
  EXPECT_EQ(frameRate, 50);
  EXPECT_EQ(FramePeriod(), 40u);
  for (const auto& c : cases) {
    machineConfig.framesPerUpdate = static_cast<uint8_t>(c.framesPerUpdate);
    vdp.registers[9] = c.r9;
    ChooseFrameRate();
    EXPECT_EQ(FramePeriod(), c.period) << c.framesPerUpdate << " " << int(c.r9);
  }
  vdp.registers[9] = 0;
}

TEST_F(Display, PollCopiesTheHostKeyboardIntoTheMatrix) {
  SetHost(&headlessHost);
  headlessOptions = HeadlessOptions{};
  std::memset(keyboardMatrix, 0x00, sizeof keyboardMatrix);
  ButtonEvent(ButtonR, true);
  ButtonEvent(ButtonB, true);
  PollInput();
  EXPECT_EQ(keyboardMatrix[0], 0xFE);
  for (int row = 1; row < 16; ++row) EXPECT_EQ(keyboardMatrix[row], 0xFF);
}

}  // namespace
