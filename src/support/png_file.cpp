#include "support/png_file.h"

#include <png.h>

#include <cstring>

namespace {

constexpr png_uint_32 MaxPngSide = 4096;

}  // namespace

bool WritePng565(const char* fileName, const uint16_t* pixels, int width, int height, std::string* error) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) Rgb565ToRgb(pixels[i], &rgb[i * 3]);
  return WritePngRgb(fileName, rgb.data(), width, height, error);
}

bool WritePngRgb(const char* fileName, const uint8_t* rgb, int width, int height, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, fileName, 0, rgb, width * 3, nullptr)) {
    if (error) *error = image.message[0] ? image.message : "cannot write the file";
    png_image_free(&image);
    return false;
  }
  return true;
}

bool ReadPngRgb(const char* fileName, std::vector<uint8_t>& rgb, int& width, int& height, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, fileName)) {
    if (error) *error = image.message;
    return false;
  }
  // Larger than any screen drawn here: refused from the header, before its
  // pixels take the memory (a hostile file could ask for gigabytes).
  if (image.width > MaxPngSide || image.height > MaxPngSide) {
    if (error) *error = "the picture is larger than 4096 x 4096";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}
