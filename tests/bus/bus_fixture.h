// A small machine for bus tests: an empty page, RAM in slot 3-2, a marked
// ROM page in slot 0, a VDP with VRAM, and every port device reset.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/config.h"
#include "machine/machine.h"
#include "machine/user_input.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "video/vdp.h"

class BusTest : public testing::Test {
 protected:
  void SetUpBus(int ramPages, uint8_t model = ModelMsx2) {
    machineConfig = MachineConfig{};
    machineConfig.model = model;
    machineConfig.ramPages = ramPages;
    empty.assign(SegmentSize, 0xFF);
    emptyPage = empty.data();
    rom.assign(SegmentSize * 2, 0x00);
    for (int page = 0; page < 4; ++page) rom[page * PageSize] = static_cast<uint8_t>(0xB0 + page);
    ram.assign(static_cast<size_t>(ramPages) * SegmentSize, 0xFF);
    ramData = ram.data();
    ramSegmentMask = static_cast<uint8_t>(ramPages - 1);
    for (auto& slot : slotMap)
      for (auto& sub : slot)
        for (auto& page : sub) page = emptyPage;
    for (int page = 0; page < 4; ++page) slotMap[0][0][page] = rom.data() + page * PageSize;
    MemoryMapReset(true);

    vram.assign(8 * 16384, 0);
    vdp.vram = vram.data();
    vdp.vramSize = static_cast<uint32_t>(vram.size());
    InstallMachineHooks();
    VdpReset();
    PortsReset(true);
    joystickState = 0;
  }
  void SetUp() override { SetUpBus(16); }
  void TearDown() override {
    emptyPage = nullptr;
    ramData = nullptr;
    vdp.vram = nullptr;
    vdp.vramSize = 0;
    kanjiRom = nullptr;
    RtcFollowHostTime();
  }
  void Out(uint8_t port, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) PortWrite(port, b);
  }
  std::vector<uint8_t> empty, rom, ram, vram;
};
