#include "support/golden.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "support/png_file.h"

namespace fs = std::filesystem;

namespace {

bool RenewRequested() {
  const char* value = std::getenv("VEXA_RENEW_GOLDEN");
  return value && std::string(value) == "1";
}

// Writes through a file of its own renamed into place, so that two test
// runs (the release and sanitizer builds) never leave a half-written PNG.
bool WritePicture(const std::string& fileName, const std::vector<uint8_t>& rgb, int width, int height,
                  std::string* error) {
  const std::string temporary = fileName + "." + std::to_string(getpid()) + ".tmp";
  if (!WritePngRgb(temporary.c_str(), rgb.data(), width, height, error)) {
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code failure;
  fs::rename(temporary, fileName, failure);
  if (!failure) return true;
  std::remove(temporary.c_str());
  *error = failure.message();
  return false;
}

// Keeps the picture for review beside the golden file, or in the temporary
// folder where the fixtures folder cannot be written; says where.
std::string KeepForReview(const std::string& goldenFile, const std::vector<uint8_t>& rgb, int width, int height) {
  std::string error;
  const std::string beside = ReviewFileFor(goldenFile);
  if (WritePicture(beside, rgb, width, height, &error)) return "the picture is kept as " + beside;
  const std::string elsewhere = (fs::temp_directory_path() / fs::path(beside).filename()).string();
  std::string secondError;
  if (WritePicture(elsewhere, rgb, width, height, &secondError))
    return "the picture is kept as " + elsewhere + " (" + beside + ": " + error + ")";
  return "the picture could not be kept (" + beside + ": " + error + ")";
}

}  // namespace

std::string ReviewFileFor(const std::string& goldenFile) {
  fs::path path(goldenFile);
  return (path.parent_path() / (path.stem().string() + ".actual.png")).string();
}

testing::AssertionResult MatchesGoldenPicture(const std::string& goldenFile, const std::vector<uint8_t>& rgb, int width,
                                              int height) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
    return testing::AssertionFailure() << "the picture for " << goldenFile << " is not " << width << " x " << height
                                       << " RGB pixels";
  std::vector<uint8_t> golden;
  int goldenWidth = 0, goldenHeight = 0;
  std::string error;
  std::string difference;
  if (!ReadPngRgb(goldenFile.c_str(), golden, goldenWidth, goldenHeight, &error)) {
    difference = "no golden picture " + goldenFile + " (" + error + ")";
  } else if (goldenWidth != width || goldenHeight != height) {
    difference = "the picture is " + std::to_string(width) + " x " + std::to_string(height) + ", the golden " +
                 goldenFile + " " + std::to_string(goldenWidth) + " x " + std::to_string(goldenHeight);
  } else {
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
      if (rgb[i] != golden[i] || rgb[i + 1] != golden[i + 1] || rgb[i + 2] != golden[i + 2]) {
        if (differing++ == 0) first = i / 3;
      }
    if (differing == 0) {
      std::remove(ReviewFileFor(goldenFile).c_str());
      return testing::AssertionSuccess();
    }
    difference = std::to_string(differing) + (differing == 1 ? " pixel differs from " : " pixels differ from ") +
                 goldenFile + ", the first at x " + std::to_string(first % width) + " y " +
                 std::to_string(first / width);
  }

  if (RenewRequested()) {
    if (!WritePicture(goldenFile, rgb, width, height, &error))
      return testing::AssertionFailure() << difference << "; renewing it failed: " << error;
    std::remove(ReviewFileFor(goldenFile).c_str());
    std::cerr << "renewed the golden picture " << goldenFile << " (" << difference << ")\n";
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << difference << "; " << KeepForReview(goldenFile, rgb, width, height)
                                     << " (look at it; VEXA_RENEW_GOLDEN=1 renews the golden files)";
}

testing::AssertionResult MatchesGoldenFrame565(const std::string& goldenFile, const uint16_t* pixels, int width,
                                               int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) Rgb565ToRgb(pixels[i], &rgb[3 * i]);
  return MatchesGoldenPicture(goldenFile, rgb, width, height);
}

testing::AssertionResult MatchesGoldenPng(const std::string& goldenFile, const std::string& pictureFile) {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  if (!ReadPngRgb(pictureFile.c_str(), rgb, width, height, &error))
    return testing::AssertionFailure() << "cannot read the picture " << pictureFile << " to compare with " << goldenFile
                                       << ": " << error;
  return MatchesGoldenPicture(goldenFile, rgb, width, height);
}
