// Command engine benchmark: host time per command step (pixel or byte) for
// the block fills and copies and LINE, over a whole 256 x 212 screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/command_engine.h"
#include "video/vdp.h"

namespace {

std::vector<uint8_t> commandVram(0x20000);

void SetPair(int reg, int value) {
  vdp.registers[reg] = static_cast<uint8_t>(value & 0xFF);
  vdp.registers[reg + 1] = static_cast<uint8_t>(value >> 8);
}

// Runs one command over the screen of `mode` with an unlimited budget.
void RunCommand(benchmark::State& state, int mode, int command, int logicOp) {
  vdp = VdpState{};
  vdp.vram = commandVram.data();
  vdp.vramSize = static_cast<uint32_t>(commandVram.size());
  vdp.screenMode = static_cast<uint8_t>(mode);
  vdp.registers[1] = 0x40;
  const int width = (mode == 6 || mode == 7) ? 512 : 256;
  const int pixelsPerByte = mode == 8 ? 1 : mode == 6 ? 4 : 2;
  const bool line = command == CmdLine;
  const bool bytes = command >= CmdHmmv;
  int64_t steps = 0;
  for (auto _ : state) {
    commandState = CommandState{};
    commandState.budget = 1 << 30;
    SetPair(32, 0);
    SetPair(34, 256);
    SetPair(36, 0);
    SetPair(38, 0);
    SetPair(40, line ? 211 : width);
    SetPair(42, line ? 100 : 212);
    vdp.registers[44] = 0x5A;
    vdp.registers[45] = line ? 0x01 : 0x00;
    CommandStart(static_cast<uint8_t>(command << 4 | logicOp));
    benchmark::DoNotOptimize(commandVram.data());
    steps += line ? 212 : static_cast<int64_t>(bytes ? width / pixelsPerByte : width) * 212;
  }
  state.SetItemsProcessed(steps);
}

void BM_CommandLmmvSet(benchmark::State& s) { RunCommand(s, static_cast<int>(s.range(0)), CmdLmmv, 0); }
void BM_CommandLmmmTset(benchmark::State& s) { RunCommand(s, static_cast<int>(s.range(0)), CmdLmmm, 8); }
void BM_CommandHmmv(benchmark::State& s) { RunCommand(s, static_cast<int>(s.range(0)), CmdHmmv, 0); }
void BM_CommandHmmm(benchmark::State& s) { RunCommand(s, static_cast<int>(s.range(0)), CmdHmmm, 0); }
void BM_CommandLine(benchmark::State& s) { RunCommand(s, static_cast<int>(s.range(0)), CmdLine, 3); }

BENCHMARK(BM_CommandLmmvSet)->Arg(5)->Arg(8);
BENCHMARK(BM_CommandLmmmTset)->Arg(5)->Arg(8);
BENCHMARK(BM_CommandHmmv)->Arg(8);
BENCHMARK(BM_CommandHmmm)->Arg(8);
BENCHMARK(BM_CommandLine)->Arg(8);

}  // namespace
