// Processor speed: emulated MHz on an instruction mix that covers every
// opcode group, run by the real loop over flat RAM with the machine's
// half-line slices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "cpu/z80.h"
#include "memory/memory.h"

namespace {

uint8_t ram[0x10000];
long slicesLeft;
long long tStates;

uint16_t BenchSliceEnd(Z80State& s) {
  // Alternate the two halves of a 228-cycle scan line, as the VDP does.
  s.sliceLength = s.sliceLength == 160 ? 68 : 160;
  tStates += s.sliceLength;
  return --slicesLeft > 0 ? RequestNone : RequestQuit;
}

bool LoadMix() {
  const std::string name = std::string(VEXA_Z80_DIR) + "/cpu_bench_mix.bin";
  FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  std::memset(ram, 0, sizeof ram);
  const size_t size = std::fread(ram + 0x100, 1, 0xFF00, file);
  std::fclose(file);
  return size > 0;
}

// Argument: the M1 wait (0 a plain Z80, 1 an MSX).
void BM_InstructionMix(benchmark::State& state) {
  processorM1Wait = static_cast<int32_t>(state.range(0));
  if (!LoadMix()) {
    state.SkipWithError("cpu_bench_mix.bin not found");
    return;
  }
  for (int page = 0; page < 8; ++page) MapReadPage(page, ram + page * PageSize);
  for (int page = 0; page < 4; ++page) {
    pageWritable[page] = true;
    primarySlot[page] = 0;
  }
  processorHooks = {};
  processorHooks.sliceEnd = BenchSliceEnd;
  std::memset(&z80, 0, sizeof z80);
  z80.sliceLength = 160;
  ProcessorReset(z80);
  z80.pc.word = 0x100;
  tStates = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    slicesLeft = 2 * 262 * 60;  // one emulated second of slices
    ProcessorRun(z80);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  processorHooks = {};
  processorM1Wait = 0;
  // Emulated T-states per wall second, in millions (printed as 1.5k for 1500).
  state.counters["MHz"] = seconds > 0 ? static_cast<double>(tStates) / seconds / 1e6 : 0.0;
}
BENCHMARK(BM_InstructionMix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
