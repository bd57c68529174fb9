// The window's scale, and the picture copied into a larger screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/window_scale.h"

namespace {

TEST(WindowScale, TheLargestScaleThatFitsTheDesktopUnlessOneIsAskedFor) {
  struct Case {
    int requested, width, height, scale;
  };
  const Case cases[] = {
      {0, 320, 240, 1},   {0, 0, 0, 1},       {0, 640, 480, 1},  // 480 less a tenth leaves no room for two
      {0, 1024, 768, 2},  {0, 1366, 768, 2},  {0, 1920, 1080, 4}, {0, 3840, 2160, 4},
      {0, 2560, 1440, 4}, {0, 1280, 1024, 3}, {3, 320, 240, 3},   {1, 1920, 1080, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseWindowScale(c.requested, c.width, c.height), c.scale)
        << "-scale " << c.requested << " on " << c.width << " x " << c.height;
}

TEST(WindowScale, EachPixelBecomesASquareAtItsPlace) {
  // A 2 x 2 picture at scale 2 into a 6 x 5 screen, one pixel in from the
  // left and the top; the pitch has two spare pixels at the end of a row.
  const uint16_t picture[] = {1, 2, 3, 4};
  constexpr int Width = 6, Pitch = (Width + 2) * 2;
  std::vector<uint16_t> screen(Pitch / 2 * 5, 9);
  CopyScaled(picture, 2, 2, reinterpret_cast<uint8_t*>(screen.data()), Pitch, 2, 1, 1);
  const std::vector<uint16_t> expected = {
      9, 9, 9, 9, 9, 9, 9, 9,  //
      9, 1, 1, 2, 2, 9, 9, 9,  //
      9, 1, 1, 2, 2, 9, 9, 9,  //
      9, 3, 3, 4, 4, 9, 9, 9,  //
      9, 3, 3, 4, 4, 9, 9, 9,  //
  };
  EXPECT_EQ(screen, expected);
}

}  // namespace
