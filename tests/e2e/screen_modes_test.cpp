// The screen mode tour cartridge on the MSX2+: every screen mode with its
// sprites, compared pixel for pixel with the pictures we looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/run.h"

namespace {

// The program holds each mode for 60 frames; every frame below lies well
// inside its mode's hold, after the display came back on.
TEST(ScreenModeTour, EveryModeShowsItsPatternAndSprites) {
  const struct {
    const char* name;
    int frame;
  } modes[] = {
      {"text1", 180},       {"text2", 240},    {"graphic1", 300}, {"graphic2", 380},
      {"multicolour", 440}, {"graphic3", 510}, {"graphic4", 590}, {"graphic5", 670},
      {"graphic6", 750},    {"graphic7", 830}, {"yjk", 910},      {"yjk_attributes", 970},
  };
  const std::string folder = CopyOfRunFolder("vexa-modes");
  const std::string program = std::string(VEXA_Z80_DIR) + "/screen_modes.bin";
  const CommandResult run =
      RunCommand(HeadlessProgram() + " -msx2+ --frames 1000 --screenshot-every 5 shots '" + program + "'", folder);
  ASSERT_EQ(run.status, 0) << run.output;

  bool allSame = true;
  for (const auto& mode : modes) {
    char shotName[64];
    std::snprintf(shotName, sizeof shotName, "/shots/frame-%06d.png", mode.frame);
    const std::string shotFile = folder + shotName;
    const std::string goldenFile = std::string(VEXA_FIXTURE_DIR) + "/screen_mode_" + mode.name + ".png";
    const testing::AssertionResult same = MatchesGoldenPng(goldenFile, shotFile);
    EXPECT_TRUE(same) << mode.name << ": frame " << mode.frame;
    if (!same) allSame = false;
  }
  if (allSame) std::filesystem::remove_all(folder);
}

}  // namespace
