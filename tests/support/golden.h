// Golden pictures: a picture a test produced, compared pixel for pixel with
// the PNG in a fixtures folder that someone looked at and committed.
//
// A picture that differs from its golden file, or has none, is written beside
// it as NAME.actual.png for a look (a match removes an old one). With
// VEXA_RENEW_GOLDEN=1 in the environment a differing or missing golden file
// is replaced by the picture instead and the comparison passes: renew only
// after looking at the .actual.png pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGB pixels, three bytes each, row-major.
testing::AssertionResult MatchesGoldenPicture(const std::string& goldenFile, const std::vector<uint8_t>& rgb, int width,
                                              int height);

// 5:6:5 host pixels, as the renderers draw them.
testing::AssertionResult MatchesGoldenFrame565(const std::string& goldenFile, const uint16_t* pixels, int width,
                                               int height);

// A PNG file the program wrote (a screenshot); failing when it cannot be read.
testing::AssertionResult MatchesGoldenPng(const std::string& goldenFile, const std::string& pictureFile);

// Where a differing or missing picture for goldenFile is written.
std::string ReviewFileFor(const std::string& goldenFile);
