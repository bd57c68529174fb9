// Line renderer benchmark: time per rendered display line for each screen
// mode, without sprites and with the per-line sprite limit reached; and the
// once-a-frame sprite collision check.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "headless_host.h"
#include "video/renderer.h"
#include "video/vdp.h"

namespace {

struct RenderSetup {
  std::vector<uint8_t> vram = std::vector<uint8_t>(0x20000);
  std::vector<uint16_t> frame = std::vector<uint16_t>(320 * 240);

  RenderSetup() {
    InstallRenderers();
    SetHost(&headlessHost);
    BuildHostColourTables();
    for (int n = 0; n < 16; ++n)
      SetPaletteEntry(n, static_cast<uint8_t>(n * 17), static_cast<uint8_t>(255 - n * 17), static_cast<uint8_t>(n * 8));
    frameBuffer = frame.data();
  }

  // Fills VRAM with busy pseudo-random content and sets the tables of `mode`.
  void Prepare(int mode, bool sprites) {
    uint32_t seed = 12345;
    for (uint8_t& b : vram) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    vdp = VdpState{};
    vdp.vram = vram.data();
    vdp.vramSize = static_cast<uint32_t>(vram.size());
    vdp.screenMode = static_cast<uint8_t>(mode);
    vdp.registers[1] = 0x42;  // display on, 16 x 16 sprites
    vdp.registers[7] = 0xF4;
    vdp.registers[8] = sprites ? 0x08 : 0x0A;
    vdp.foregroundColour = 15;
    vdp.backgroundColour = 4;
    vdp.blinkForeground = 9;
    vdp.blinkBackground = 1;
    vdp.nameMask = vdp.colourMask = vdp.patternMask = 0xFFFFFFFF;
    const bool bitmap = mode >= 5 && mode <= 12;
    vdp.nameTable = bitmap ? 0 : 0x1800;
    vdp.colourTable = 0x2000;
    vdp.patternTable = 0;
    vdp.spriteAttributes = bitmap ? 0x1FA00 : 0x1B00;
    vdp.spritePatterns = bitmap ? 0x1F000 : 0x3800;
    // Every sprite on lines 0-15: the first four or eight found are drawn.
    for (int n = 0; n < 32; ++n) {
      uint8_t* attribute = &vram[vdp.spriteAttributes + 4 * n];
      attribute[0] = 255;
      attribute[1] = static_cast<uint8_t>(n * 7);
      attribute[3] = static_cast<uint8_t>((attribute[3] & 0x0F) | 1);
    }
  }
};

RenderSetup& Setup() {
  static RenderSetup setup;
  return setup;
}

// One iteration renders one display line: lines 0-191 in turn, or for busy
// runs lines 1-14, which every 16 x 16 sprite covers.
void RenderLines(benchmark::State& state, LineRenderer render, int mode) {
  const bool sprites = state.range(0) != 0;
  Setup().Prepare(mode, sprites);
  const int first = sprites ? 1 : 0, last = sprites ? 14 : 191;
  int line = first;
  for (auto _ : state) {
    render(line);
    line = line == last ? first : line + 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RenderText1(benchmark::State& s) { RenderLines(s, RenderText1, 0); }
void BM_RenderText2(benchmark::State& s) { RenderLines(s, RenderText2, 13); }
void BM_RenderGraphic1(benchmark::State& s) { RenderLines(s, RenderGraphic1, 1); }
void BM_RenderGraphic2(benchmark::State& s) { RenderLines(s, RenderGraphic2, 2); }
void BM_RenderMulticolour(benchmark::State& s) { RenderLines(s, RenderMulticolour, 3); }
void BM_RenderGraphic3(benchmark::State& s) { RenderLines(s, RenderGraphic3, 4); }
void BM_RenderGraphic4(benchmark::State& s) { RenderLines(s, RenderGraphic4, 5); }
void BM_RenderGraphic5(benchmark::State& s) { RenderLines(s, RenderGraphic5, 6); }
void BM_RenderGraphic6(benchmark::State& s) { RenderLines(s, RenderGraphic6, 7); }
void BM_RenderGraphic7(benchmark::State& s) { RenderLines(s, RenderGraphic7, 8); }
void BM_RenderYjk(benchmark::State& s) { RenderLines(s, RenderYjk, 12); }
void BM_RenderYjkAttributes(benchmark::State& s) { RenderLines(s, RenderYjkAttributes, 10); }

// The collision check once a frame: arg 0, 32 sprites in one place with a
// blank pattern (the start-up screen); arg 1, 32 sprites in one place whose
// patterns never share a pixel, so that every pair is compared in full.
void BM_SpriteCollision(benchmark::State& state) {
  RenderSetup& setup = Setup();
  setup.Prepare(1, true);
  vdp.registers[1] = 0x40;  // 8 x 8 sprites
  for (int n = 0; n < 32; ++n) {
    uint8_t* attribute = &setup.vram[vdp.spriteAttributes + 4 * n];
    attribute[0] = attribute[1] = 100;
    attribute[2] = static_cast<uint8_t>(n);
    attribute[3] = 15;
    uint8_t* pattern = &setup.vram[vdp.spritePatterns + 8 * n];
    for (int row = 0; row < 8; ++row) pattern[row] = 0;
    if (state.range(0)) pattern[n / 4] = static_cast<uint8_t>(0x03 << (2 * (n % 4)));
  }
  for (auto _ : state) {
    CheckSpriteCollision();
    benchmark::DoNotOptimize(vdp.status[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RenderText1)->Arg(0);
BENCHMARK(BM_RenderText2)->Arg(0);
BENCHMARK(BM_RenderGraphic1)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderGraphic2)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderMulticolour)->Arg(0);
BENCHMARK(BM_RenderGraphic3)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderGraphic4)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderGraphic5)->Arg(0);
BENCHMARK(BM_RenderGraphic6)->Arg(0);
BENCHMARK(BM_RenderGraphic7)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderYjk)->Arg(0)->Arg(1);
BENCHMARK(BM_RenderYjkAttributes)->Arg(0);
BENCHMARK(BM_SpriteCollision)->Arg(0)->Arg(1);
