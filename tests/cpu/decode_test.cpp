// Every opcode of every group consumes exactly its operand bytes: one
// instruction runs and pc must land right after it. Jumps, calls, returns,
// HALT, EI and the opcodes that cost nothing are left out here (they have
// their own tests).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cpu_harness.h"

namespace {

bool IsControlFlow(int op) {
  static const std::set<int> flow = {0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x76, 0xC3, 0xCD, 0xC9, 0xE9, 0xFB};
  if (flow.count(op)) return true;
  const int low = op & 0xC7;
  return op >= 0xC0 && (low == 0xC0 || low == 0xC2 || low == 0xC4 || low == 0xC7);
}

int MainLength(int op) {
  static const std::set<int> two = {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0xC6,
                                    0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE, 0xD3, 0xDB};
  static const std::set<int> three = {0x01, 0x11, 0x21, 0x31, 0x22, 0x2A, 0x32, 0x3A};
  return two.count(op) ? 2 : three.count(op) ? 3 : 1;
}

// Bytes after the index prefix, for opcodes that involve IX or IY.
int IndexLength(int op) {
  if (op == 0x21 || op == 0x22 || op == 0x2A || op == 0x36) return 4;
  if (op == 0x26 || op == 0x2E || op == 0x34 || op == 0x35) return 3;
  const bool memory = (op >= 0x40 && op < 0xC0 && op != 0x76 && ((op & 7) == 6 || (op >= 0x70 && op < 0x78)));
  return memory ? 3 : 2;
}

// Runs the bytes at 0100h for one instruction; returns pc afterwards.
int PcAfter(const std::vector<int>& code, uint16_t bc = 0x0001) {
  FlatMachine m;
  for (size_t i = 0; i < code.size(); ++i) m.ram[0x100 + i] = static_cast<uint8_t>(code[i]);
  z80.pc.word = 0x100;
  z80.bc.word = bc;
  z80.hl.word = 0x4000;
  z80.ix.word = z80.iy.word = 0x4000;
  z80.cyclesLeft = 1;
  m.quitAfterSlices = 1;
  ProcessorRun(z80);
  return z80.pc.word - 0x100;
}

TEST(Decode, MainGroup) {
  for (int op = 0; op < 256; ++op) {
    if (IsControlFlow(op) || op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
    EXPECT_EQ(PcAfter({op, 0, 0, 0}), MainLength(op)) << std::hex << op;
  }
}

TEST(Decode, CbGroup) {
  for (int op = 0; op < 256; ++op) EXPECT_EQ(PcAfter({0xCB, op, 0, 0}), 2) << std::hex << op;
}

TEST(Decode, EdGroupDefinedOpcodes) {
  const std::set<int> four = {0x43, 0x4B, 0x53, 0x5B, 0x63, 0x6B, 0x73, 0x7B};
  for (int op = 0x40; op < 0xC0; ++op) {
    if (op == 0x45 || op == 0x4D) continue;  // RETN, RETI
    FlatMachine probe;
    if (probe.CostOf({0xED, op, 0x00}) == 4) continue;  // undefined: costs nothing
    const bool repeatIo = op == 0xB2 || op == 0xB3 || op == 0xBA || op == 0xBB;
    EXPECT_EQ(PcAfter({0xED, op, 0, 0}, repeatIo ? 0x0101 : 0x0001), four.count(op) ? 4 : 2) << std::hex << op;
  }
}

bool InvolvesIndex(int op) {
  static const std::set<int> listed = {0x09, 0x19, 0x29, 0x39, 0x21, 0x22, 0x2A, 0x23, 0x2B, 0x24, 0x25,
                                       0x26, 0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36, 0xE1, 0xE3, 0xE5, 0xF9};
  if (listed.count(op)) return true;
  const int dst = (op >> 3) & 7, src = op & 7;
  if (op >= 0x40 && op < 0x80 && op != 0x76)
    return dst == 4 || dst == 5 || dst == 6 || src == 4 || src == 5 || src == 6;
  if (op >= 0x80 && op < 0xC0) return src == 4 || src == 5 || src == 6;
  return false;
}

TEST(Decode, IndexGroups) {
  for (int prefix : {0xDD, 0xFD}) {
    for (int op = 0; op < 256; ++op) {
      if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD || op == 0xE9) continue;
      if (InvolvesIndex(op)) {
        EXPECT_EQ(PcAfter({prefix, op, 0, 0, 0}), IndexLength(op)) << std::hex << prefix << " " << op;
      } else if (!IsControlFlow(op)) {
        EXPECT_EQ(PcAfter({prefix, op, 0, 0, 0}), 1 + MainLength(op)) << std::hex << prefix << " " << op;
      }
    }
  }
}

TEST(Decode, IndexedBitGroup) {
  for (int prefix : {0xDD, 0xFD}) {
    for (int op = 0; op < 256; ++op) {
      if ((op & 7) != 6 && (op < 0x40 || op >= 0x80)) continue;  // undefined: costs nothing
      EXPECT_EQ(PcAfter({prefix, 0xCB, 0x05, op}), 4) << std::hex << prefix << " CB " << op;
    }
  }
}

}  // namespace
