// The bus and the scanline handler on their own: memory reads through the
// page table, VRAM writes through the data port, and whole frames of
// scanline calls with rendering skipped.
#include <benchmark/benchmark.h>

#include <vector>

#include "cpu/z80.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "support/host.h"
#include "video/vdp.h"

namespace {

int OpenNothing() { return 1; }
void Nothing() {}
uint16_t Grey(uint8_t r, uint8_t, uint8_t) { return r; }
int NoAudio(int, int*, AudioCallbackFunction) { return 0; }
void NoPause(int) {}
const HostInterface quietHost = {OpenNothing, Nothing, Nothing, Nothing, Grey,
                                 NoAudio,     NoPause, Nothing, Nothing, Nothing};

struct SmallMachine {
  std::vector<uint8_t> empty = std::vector<uint8_t>(SegmentSize, 0xFF);
  std::vector<uint8_t> ram = std::vector<uint8_t>(16 * SegmentSize, 0x5A);
  std::vector<uint8_t> vram = std::vector<uint8_t>(8 * 16384, 0);
  SmallMachine() {
    machineConfig = MachineConfig{};
    emptyPage = empty.data();
    ramData = ram.data();
    ramSegmentMask = 15;
    for (auto& slot : slotMap)
      for (auto& sub : slot)
        for (auto& page : sub) page = emptyPage;
    MemoryMapReset(true);
    SetPrimarySlots(0xFF);
    MemoryWrite(0xFFFF, 0xAA);
    vdp.vram = vram.data();
    vdp.vramSize = static_cast<uint32_t>(vram.size());
    SetHost(&quietHost);
    VdpReset();
    PortsReset(true);
  }
  ~SmallMachine() {
    emptyPage = ramData = vdp.vram = nullptr;
    vdp.vramSize = 0;
  }
};

void BM_MemoryRead64K(benchmark::State& state) {
  SmallMachine machine;
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint32_t a = 0; a < 0x10000; ++a) sum += MemoryRead(static_cast<uint16_t>(a));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_MemoryRead64K);

void BM_VramWrite16K(benchmark::State& state) {
  SmallMachine machine;
  PortWrite(0x99, 0x00);
  PortWrite(0x99, 0x40);
  for (auto _ : state) {
    for (int i = 0; i < 16384; ++i) PortWrite(0x98, static_cast<uint8_t>(i));
  }
  state.SetItemsProcessed(state.iterations() * 16384);
}
BENCHMARK(BM_VramWrite16K);

// One NTSC frame of scanline calls, not rendered, interrupts on.
void BM_ScanlineFrame(benchmark::State& state) {
  SmallMachine machine;
  InstallMachineHooks();  // the input poll at line 192 and the interrupt line
  machineConfig.framesPerUpdate = 255;
  VdpWriteRegister(1, 0x20);
  VdpWriteRegister(0, 0x10);
  for (auto _ : state) {
    for (int call = 0; call < 2 * 262; ++call) benchmark::DoNotOptimize(VdpScanline(z80));
    VdpReadStatus();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanlineFrame);

}  // namespace
