#include "machine/overlay.h"

#include <cstddef>

#include "machine/user_input.h"
#include "video/renderer.h"

void OverlayFill(uint8_t* pixels, int pitch, int left, int top, int width, int height, uint16_t colour) {
  for (int y = top < 0 ? 0 : top; y < top + height && y < screenHeight; ++y) {
    uint16_t* line = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
    for (int x = left < 0 ? 0 : left; x < left + width && x < screenWidth; ++x) line[x] = colour;
  }
}

void OverlayText(uint8_t* pixels, int pitch, int left, int top, std::string_view text, uint16_t colour) {
  for (size_t c = 0; c < text.size(); ++c) {
    const int x0 = left + static_cast<int>(c) * 8;
    if (x0 + 8 > screenWidth) break;
    for (int row = 0; row < 8 && top + row < screenHeight; ++row) {
      const uint8_t bits = MessageFont[static_cast<unsigned char>(text[c]) * 8 + row];
      uint16_t* line = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(top + row) * pitch);
      for (int i = 0; i < 8; ++i)
        if (bits & (0x80 >> i)) line[x0 + i] = colour;
    }
  }
}
