// Test fixture for the line renderers: a VRAM buffer, the VDP record, a
// 320 x 240 frame buffer and a host whose colours say what they are.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/host.h"
#include "video/renderer.h"
#include "video/vdp.h"

namespace render_test {

// Palette entry n is mapped to 0x1n11; the 256 colours (components 0, 85,
// 170, 255) to 0x1RGB with R, G, B in 0, 5, 10, 15, so no two tables share
// a value.
inline uint16_t TestMapRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(0x1000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
}
inline uint16_t Pal(int n) { return static_cast<uint16_t>(0x1011 | (n << 8)); }
inline uint16_t Pal256(int index) {
  const int r = (index >> 3) & 3, g = (index >> 6) & 3, b = index & 3;
  return static_cast<uint16_t>(0x1000 | (r * 5) << 8 | (g * 5) << 4 | (b * 5));
}
constexpr uint16_t unwritten = 0xDEAD;

inline const HostInterface& TestHost() {
  static HostInterface testHost{};
  testHost.mapRgb = TestMapRgb;
  return testHost;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVdp = vdp;
    savedHost = host;
    savedFrame = frameBuffer;
    InstallRenderers();
    SetHost(&TestHost());
    BuildHostColourTables();
    for (int n = 0; n < 16; ++n) SetPaletteEntry(n, static_cast<uint8_t>(n * 16), 16, 16);
    UseVram(0x20000);
    frame.assign(320 * 240, unwritten);
    frameBuffer = frame.data();
    std::memset(vdp.registers, 0, sizeof vdp.registers);
    vdp.registers[1] = 0x40;  // display on
    vdp.registers[8] = 0x02;  // sprites off unless a test turns them on
    vdp.nameTable = vdp.colourTable = vdp.patternTable = vdp.spriteAttributes = vdp.spritePatterns = 0;
    vdp.nameMask = vdp.colourMask = vdp.patternMask = 0xFFFFFFFF;
    vdp.foregroundColour = vdp.backgroundColour = vdp.blinkForeground = vdp.blinkBackground = 0;
  }
  void TearDown() override {
    vdp = savedVdp;
    SetHost(savedHost);
    frameBuffer = savedFrame;
  }

  // A fresh buffer of exactly `size` bytes, so the address sanitizer sees
  // any read past its end.
  void UseVram(uint32_t size) {
    vram = std::vector<uint8_t>(size, 0);
    vdp.vram = vram.data();
    vdp.vramSize = size;
  }
  void SetRegister(int reg, uint8_t value) {
    vdp.registers[reg] = value;
    if (reg == 7) {
      vdp.foregroundColour = value >> 4;
      vdp.backgroundColour = value & 15;
    }
  }
  void EnableSprites() { vdp.registers[8] &= ~0x02; }
  // Display pixel x of display line `line`, with R#18 = 0.
  uint16_t Pixel(int line, int x) const { return frame[(line + topBorder) * 320 + 32 + x]; }
  const uint16_t* Row(int line) const { return &frame[(line + topBorder) * 320 + 32]; }
  void Poke(uint32_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) vram[address++ % vram.size()] = b;
  }
  // A sprite attribute entry.
  void Sprite(int n, uint8_t y, uint8_t x, uint8_t pattern, uint8_t colour) {
    Poke(vdp.spriteAttributes + 4 * n, {y, x, pattern, colour});
  }

  std::vector<uint8_t> vram;
  std::vector<uint16_t> frame;
  VdpState savedVdp;
  const HostInterface* savedHost = nullptr;
  uint16_t* savedFrame = nullptr;
};

}  // namespace render_test
