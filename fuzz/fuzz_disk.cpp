// The disk traps on a hostile image. Input: four trap calls of 8 bytes each
// (entry, A, F, B, C, E, D, H; L follows from E), then the image, which
// both drives use. The machine boots from it (our boot ROM runs a sector 0
// that starts with a jump), and at the first frame the calls are made
// straight on the trap handler with those registers.
#include <cstdint>
#include <vector>

#include "cpu/z80.h"
#include "fuzz_machine.h"
#include "machine/trap_table.h"

namespace {

constexpr uint16_t DiskEntries[] = {0x4010, 0x4013, 0x4016, 0x401C, 0x401F};
std::vector<Z80State> calls;

void CallTraps(long frame) {
  if (frame != 1) return;
  for (Z80State state : calls) HandleBiosTrap(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzReader input{data, size};
  calls.clear();
  for (int i = 0; i < 4; ++i) {
    Z80State state{};
    state.pc.word = static_cast<uint16_t>(DiskEntries[input.Byte() % 5] + 2);
    state.af.high = input.Byte() % 4;  // drives A and B, and two that do not exist
    state.af.low = input.Byte();
    state.bc.high = input.Byte();
    state.bc.low = input.Byte();
    state.de.low = input.Byte();
    state.de.high = input.Byte();
    state.hl.high = input.Byte();
    state.hl.low = state.de.low;
    calls.push_back(state);
  }
  WriteFuzzFile("DISK.DSK", input.Rest());
  RunHeadless({"--frames", "3", "-diska", "DISK.DSK", "-diskb", "DISK.DSK"}, CallTraps);
  return 0;
}
