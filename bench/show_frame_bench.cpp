// The host side of one screen update: the frame copy into the screen, with
// and without the on-screen message, for both screen pitches.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/user_input.h"
#include "video/renderer.h"

namespace {

void ShowFrameCopy(benchmark::State& state) {
  InstallRenderers();
  std::vector<uint16_t> frame(screenWidth * screenHeight, 0x1234);
  frameBuffer = frame.data();
  const int pitch = static_cast<int>(state.range(0));
  std::vector<uint8_t> screen(static_cast<size_t>(pitch) * screenHeight);
  const bool withMessage = state.range(1) != 0;
  for (auto _ : state) {
    if (withMessage && !messageText) SetMessage("\n Disk A: a rather long disk image name.dsk \n\n");
    ComposeFrame(screen.data(), pitch);
    benchmark::DoNotOptimize(screen.data());
  }
  ClearMessage();
  frameBuffer = nullptr;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * screenWidth * screenHeight * 2);
}
BENCHMARK(ShowFrameCopy)->Args({640, 0})->Args({704, 0})->Args({640, 1});

}  // namespace
