// PNG pictures of the host screen, through libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes width x height 5:6:5 pixels as an 8-bit RGB PNG. On failure returns
// false and puts the reason into *error.
bool WritePng565(const char* fileName, const uint16_t* pixels, int width, int height, std::string* error);

// Writes width x height 8-bit RGB pixels (three bytes each, row-major) as a PNG.
bool WritePngRgb(const char* fileName, const uint8_t* rgb, int width, int height, std::string* error);

// Reads a PNG as 8-bit RGB, three bytes per pixel, row-major. A picture
// wider or taller than 4096 pixels is refused.
bool ReadPngRgb(const char* fileName, std::vector<uint8_t>& rgb, int& width, int& height, std::string* error);

// The 8-bit RGB of a 5:6:5 pixel, with the low bits filled from the high ones.
inline void Rgb565ToRgb(uint16_t pixel, uint8_t* rgb) {
  const unsigned r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
  rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
  rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}
