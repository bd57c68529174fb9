// Disk traps on a cached image: PHYDIO reading a track of 9 sectors into RAM,
// and the cassette byte read TAPIN.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "machine/config.h"
#include "machine/machine.h"
#include "machine/trap_table.h"
#include "media/disk.h"
#include "media/tape.h"
#include "memory/memory.h"

namespace {

struct FlatRam {
  std::vector<uint8_t> empty = std::vector<uint8_t>(SegmentSize, 0xFF);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  FlatRam() {
    machineConfig = MachineConfig{};
    emptyPage = empty.data();
    for (auto& slot : slotMap)
      for (auto& sub : slot)
        for (auto& page : sub) page = emptyPage;
    for (int page = 0; page < 8; ++page) slotMap[3][2][page] = ram.data() + page * PageSize;
    SetPrimarySlots(0xFF);
    SetSubslotRegister(0xAA);
  }
};

std::string ScratchFile(const char* name, size_t size) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string();
  std::vector<uint8_t> bytes(size, 0x5A);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  return path;
}

void PhydioReadTrack(benchmark::State& state) {
  FlatRam machine;
  const std::string image = ScratchFile("vexa-bench-disk", 1440 * DiskSectorSize);
  if (!ChangeDisk(0, image.c_str())) {
    state.SkipWithError("no scratch image");
    return;
  }
  uint16_t track = 0;
  for (auto _ : state) {
    Z80State z{};
    z.pc.word = 0x4012;
    z.bc.word = 0x09F9;
    z.de.word = static_cast<uint16_t>(track * 9);
    z.hl.word = 0x8000;
    HandleBiosTrap(z);
    benchmark::DoNotOptimize(z.af.word);
    track = static_cast<uint16_t>((track + 1) % 160);
  }
  state.SetBytesProcessed(state.iterations() * 9 * DiskSectorSize);
  ChangeDisk(0, nullptr);
  std::filesystem::remove(image);
}
BENCHMARK(PhydioReadTrack);

void TapeReadByte(benchmark::State& state) {
  FlatRam machine;
  const std::string image = ScratchFile("vexa-bench-tape", 65536);
  tapeStream = std::fopen(image.c_str(), "r+b");
  if (!tapeStream) {
    state.SkipWithError("no scratch tape");
    return;
  }
  for (auto _ : state) {
    Z80State z{};
    z.pc.word = 0x00E6;
    HandleBiosTrap(z);
    benchmark::DoNotOptimize(z.af.word);
  }
  state.SetBytesProcessed(state.iterations());
  std::fclose(tapeStream);
  tapeStream = nullptr;
  std::filesystem::remove(image);
}
BENCHMARK(TapeReadByte);

}  // namespace
