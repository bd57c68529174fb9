// A VDP with its own VRAM, reset for each test.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "cpu/z80.h"
#include "machine/config.h"
#include "video/vdp.h"

class VdpTest : public testing::Test {
 protected:
  void SetUpVdp(uint8_t model, int vramPages) {
    machineConfig = MachineConfig{};
    machineConfig.model = model;
    machineConfig.vramPages = vramPages;
    vram.assign(static_cast<size_t>(vramPages) * 16384, 0);
    vdp.vram = vram.data();
    vdp.vramSize = static_cast<uint32_t>(vram.size());
    VdpReset();
  }
  void SetUp() override { SetUpVdp(ModelMsx2, 8); }
  void TearDown() override {
    vdp.vram = nullptr;
    vdp.vramSize = 0;
  }
  std::vector<uint8_t> vram;
};
