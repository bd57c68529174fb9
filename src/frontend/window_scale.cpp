#include "frontend/window_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

int LargestScaleThatFits(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
  const int scale = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
  return std::clamp(scale, 1, MaxWindowScale);
}

int ChooseWindowScale(int requested, int desktopWidth, int desktopHeight) {
  if (requested >= 1 && requested <= MaxWindowScale) return requested;
  return LargestScaleThatFits(320, 240, desktopWidth, desktopHeight - desktopHeight / 10);
}

void CopyScaled(const uint16_t* picture, int width, int height, uint8_t* pixels, int pitch, int scale, int left,
                int top) {
  const size_t rowBytes = static_cast<size_t>(width) * scale * sizeof(uint16_t);
  for (int y = 0; y < height; ++y) {
    uint8_t* first = pixels + static_cast<ptrdiff_t>(top + y * scale) * pitch + static_cast<ptrdiff_t>(left) * 2;
    uint16_t* out = reinterpret_cast<uint16_t*>(first);
    const uint16_t* in = picture + static_cast<ptrdiff_t>(y) * width;
    if (scale == 1) {
      std::memcpy(out, in, rowBytes);
      continue;
    }
    for (int x = 0; x < width; ++x)
      for (int i = 0; i < scale; ++i) *out++ = in[x];
    for (int i = 1; i < scale; ++i) std::memcpy(first + static_cast<ptrdiff_t>(i) * pitch, first, rowBytes);
  }
}
