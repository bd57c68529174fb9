// A VDP with its own VRAM, reset for each test.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "cpu/z80.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "video/renderer.h"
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
    InstallMachineHooks();
    VdpReset();
  }
  // The scanline handler may reach the real renderers (the YJK ones are
  // called by name): give them a picture to draw into, whatever an earlier
  // test of the same program left installed.
  void SetUp() override {
    savedFrame = frameBuffer;
    frame.assign(320 * 240, 0);
    frameBuffer = frame.data();
    SetUpVdp(ModelMsx2, 8);
  }
  void TearDown() override {
    vdp.vram = nullptr;
    vdp.vramSize = 0;
    frameBuffer = savedFrame;
  }
  std::vector<uint8_t> vram;
  std::vector<uint16_t> frame;
  uint16_t* savedFrame = nullptr;
};
