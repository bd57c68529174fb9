// Screenshot names: the first free number of the series beside the state file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/screenshot.h"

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

}  // namespace
