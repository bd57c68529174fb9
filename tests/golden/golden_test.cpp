// The golden-picture comparison: what it reports, the picture it keeps for
// review beside the golden file, and renewing with VEXA_RENEW_GOLDEN=1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/png_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 4, Height = 3;

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> rgb(Width * Height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
  return rgb;
}

std::vector<uint8_t> ReadPicture(const std::string& file) {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  if (!ReadPngRgb(file.c_str(), rgb, width, height, &error) || width != Width || height != Height) return {};
  return rgb;
}

enum class Golden { Missing, Same, OnePixelOff, OtherSize };

struct GoldenCase {
  const char* name;
  Golden golden;
  bool renew;
  bool passes;
  const char* reported;  // in the failure message
  bool kept;             // the picture is written beside the golden file
  bool renewed;          // the golden file now holds the picture
};

// clang-format off
const GoldenCase goldenCases[] = {
    {"same",               Golden::Same,        false, true,  "",                                   false, false},
    {"one pixel off",      Golden::OnePixelOff, false, false, "1 pixel differs from", true, false},
    {"other size",         Golden::OtherSize,   false, false, "the picture is 4 x 3, the golden",   true,  false},
    {"missing",            Golden::Missing,     false, false, "no golden picture",                  true,  false},
    {"renewed when off",   Golden::OnePixelOff, true,  true,  "",                                   false, true},
    {"renewed when missing", Golden::Missing,   true,  true,  "",                                   false, true},
    {"same under renew",   Golden::Same,        true,  true,  "",                                   false, true},
};
// clang-format on

TEST(GoldenPicture, ComparesKeepsForReviewAndRenews) {
  const fs::path folder = fs::temp_directory_path() / ("vexa-golden-" + std::to_string(getpid()));
  const std::vector<uint8_t> picture = Picture();
  for (const GoldenCase& c : goldenCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string golden = (folder / "scene.png").string();
    const std::string review = (folder / "scene.actual.png").string();
    EXPECT_EQ(ReviewFileFor(golden), review);
    std::string error;
    // A review file left by an earlier failing run.
    ASSERT_TRUE(WritePngRgb(review.c_str(), std::vector<uint8_t>(picture.size()).data(), Width, Height, &error));
    std::vector<uint8_t> stored = picture;
    if (c.golden == Golden::OnePixelOff) stored[3 * 6 + 1] ^= 0x40;  // x 2 y 1
    if (c.golden != Golden::Missing) {
      const int height = c.golden == Golden::OtherSize ? Height - 1 : Height;
      ASSERT_TRUE(WritePngRgb(golden.c_str(), stored.data(), Width, height, &error)) << error;
    }

    if (c.renew)
      setenv("VEXA_RENEW_GOLDEN", "1", 1);
    else
      unsetenv("VEXA_RENEW_GOLDEN");
    const testing::AssertionResult result = MatchesGoldenPicture(golden, picture, Width, Height);
    unsetenv("VEXA_RENEW_GOLDEN");

    EXPECT_EQ(static_cast<bool>(result), c.passes) << result.message();
    EXPECT_NE(std::string(result.message()).find(c.reported), std::string::npos) << result.message();
    if (c.kept) {
      EXPECT_EQ(ReadPicture(review), picture);
      EXPECT_NE(std::string(result.message()).find(review), std::string::npos) << result.message();
    } else if (c.passes) {
      EXPECT_FALSE(fs::exists(review));  // a match clears the old one
    }
    if (c.renewed) {
      EXPECT_EQ(ReadPicture(golden), picture);
    }
    if (c.golden == Golden::OnePixelOff && !c.renew) {
      EXPECT_NE(std::string(result.message()).find("the first at x 2 y 1"), std::string::npos) << result.message();
      EXPECT_EQ(ReadPicture(golden), stored);  // a failing comparison never touches the golden file
    }
  }
  fs::remove_all(folder);
}

// A screenshot that cannot be read fails, even while renewing, and leaves
// the golden file as it was.
TEST(GoldenPicture, UnreadablePictureFailsAndRenewsNothing) {
  const fs::path folder = fs::temp_directory_path() / ("vexa-golden-png-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string golden = (folder / "scene.png").string();
  std::string error;
  ASSERT_TRUE(WritePngRgb(golden.c_str(), Picture().data(), Width, Height, &error)) << error;
  setenv("VEXA_RENEW_GOLDEN", "1", 1);
  const testing::AssertionResult result = MatchesGoldenPng(golden, (folder / "no-such-shot.png").string());
  unsetenv("VEXA_RENEW_GOLDEN");
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("cannot read the picture"), std::string::npos) << result.message();
  EXPECT_EQ(ReadPicture(golden), Picture());
  EXPECT_FALSE(fs::exists(folder / "scene.actual.png"));
  fs::remove_all(folder);
}

}  // namespace
