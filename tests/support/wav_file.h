// Reading the sound that runs wrote: 16-bit stereo WAV files of the headless
// capture, and the raw frames of SDL's disk audio driver.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct StereoSamples {
  std::vector<int16_t> left, right;
};

// Frames of 16-bit little-endian stereo from byte `from` of the file on.
inline StereoSamples ReadStereoFrames(const std::filesystem::path& path, size_t from = 0) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  StereoSamples samples;
  for (size_t at = from; at + 4 <= b.size(); at += 4) {
    samples.left.push_back(static_cast<int16_t>(b[at] | b[at + 1] << 8));
    samples.right.push_back(static_cast<int16_t>(b[at + 2] | b[at + 3] << 8));
  }
  return samples;
}

// The frames of a WAV file with the 44-byte header the capture writes; none
// when the file does not start as one.
inline StereoSamples ReadWavFrames(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  if (std::string(head, 4) != "RIFF" || std::string(head + 8, 4) != "WAVE") return {};
  return ReadStereoFrames(path, 44);
}
