// Screenshot names: the first free number of the series beside the state file;
// the pictures read back (a state's thumbnail).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/screenshot.h"
#include "support/png_file.h"

namespace {

namespace fs = std::filesystem;

TEST(Screenshot, TheNameFollowsTheStateFileAndSkipsTakenNumbers) {
  const fs::path folder = fs::temp_directory_path() / ("vexa-shots-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "games.v2");
  const std::string base = folder.string() + "/";

  EXPECT_EQ(NextScreenshotName((base + "GAME.sta").c_str()), base + "GAME-0001.png");
  std::ofstream(base + "GAME-0001.png") << "taken";
  std::ofstream(base + "GAME-0003.png") << "taken";
  EXPECT_EQ(NextScreenshotName((base + "GAME.sta").c_str()), base + "GAME-0002.png");
  // Only a dot in the file's own name starts its extension.
  EXPECT_EQ(NextScreenshotName((base + "games.v2/GAME").c_str()), base + "games.v2/GAME-0001.png");
  EXPECT_EQ(NextScreenshotName((base + "games.v2/.sta").c_str()), base + "games.v2/.sta-0001.png");
  EXPECT_EQ(NextScreenshotName(nullptr), "VEXA-0001.png");
  fs::remove_all(folder);
}

// A PNG whose header claims a picture far larger than any screen (a file
// beside the states, say) is refused from its header, before gigabytes are
// set aside for its pixels.
TEST(Screenshot, APictureLargerThanAnyScreenIsRefusedFromItsHeader) {
  auto chunk = [](std::string& png, const char* type, const std::string& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(length >> shift));
    const std::string body = std::string(type) + data;
    png += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(crc >> shift));
  };
  // 30000 x 30000 RGB, with a few bytes of picture data only.
  const std::string header = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 2, 0, 0, 0};
  std::string png = "\x89PNG\r\n\x1A\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  chunk(png, "IEND", "");
  const fs::path file = fs::temp_directory_path() / ("vexa-huge-" + std::to_string(getpid()) + ".png");
  std::ofstream(file, std::ios::binary) << png;
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  EXPECT_FALSE(ReadPngRgb(file.c_str(), rgb, width, height, &error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_EQ(rgb.capacity(), 0u);
  fs::remove(file);
}

}  // namespace
