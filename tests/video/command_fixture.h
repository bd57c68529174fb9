// A VDP in a bitmap mode with an idle command engine, for command tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "vdp_fixture.h"
#include "video/command_engine.h"

// Register and value, for tables of command set-ups.
using RegisterValue = std::pair<int, int>;

class CommandTest : public VdpTest {
 protected:
  void SetUp() override {
    VdpTest::SetUp();
    Idle(1 << 30);
  }
  // No command running and `budget` units in hand.
  void Idle(int32_t budget) {
    commandState = CommandState{};
    commandState.budget = budget;
  }
  void SetMode(int mode) { vdp.screenMode = static_cast<uint8_t>(mode); }
  // Stores a register pair (low byte at reg, high byte at reg + 1).
  static void Pair(int reg, int value) {
    vdp.registers[reg] = static_cast<uint8_t>(value & 0xFF);
    vdp.registers[reg + 1] = static_cast<uint8_t>(value >> 8);
  }
  static int PairValue(int reg) { return vdp.registers[reg] + 256 * vdp.registers[reg + 1]; }
  // Loads pairs of (register, value); values above 255 fill a register pair.
  static void Load(std::initializer_list<RegisterValue> regs) {
    for (const auto& [reg, value] : regs) {
      if (reg >= 32 && reg <= 42 && reg % 2 == 0)
        Pair(reg, value);
      else
        vdp.registers[reg] = static_cast<uint8_t>(value);
    }
  }
  // Starts a command through the register write, as the processor does.
  static void Start(int command, int logicOp = 0) {
    VdpWriteRegister(46, static_cast<uint8_t>(command << 4 | logicOp));
  }
  static bool Executing() { return vdp.status[2] & StatusCE; }
  static bool TransferReady() { return vdp.status[2] & StatusTR; }
  static int NonZeroBytes() {
    int n = 0;
    for (uint32_t i = 0; i < vdp.vramSize; ++i) n += vdp.vram[i] != 0;
    return n;
  }
};
