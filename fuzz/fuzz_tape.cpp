// The tape traps on a hostile image. Input: a count of trap calls, two bytes
// each (which of TAPION, TAPIN, TAPOON, TAPOUT, and A), then the image. The
// calls are made at the first frame, each until it returns, as the
// processor runs a trap that leaves pc on itself.
#include <cstdint>
#include <vector>

#include "cpu/z80.h"
#include "fuzz_machine.h"
#include "machine/trap_table.h"

namespace {

constexpr uint16_t TapeEntries[] = {0x00E1, 0x00E4, 0x00EA, 0x00ED};
struct TapeCall {
  uint16_t entry;
  uint8_t a;
};
std::vector<TapeCall> calls;

void CallTraps(long frame) {
  if (frame != 1) return;
  for (const TapeCall& call : calls) {
    Z80State state{};
    state.af.high = call.a;
    // A search ends within one pass of a fuzz-sized image: a bound on the
    // runs keeps a search that never ends from hanging the fuzzer silently.
    for (long runs = 0; runs < 100000; ++runs) {
      state.pc.word = static_cast<uint16_t>(call.entry + 2);
      HandleBiosTrap(state);
      if (state.pc.word != call.entry) break;
      if (runs == 99999) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzReader input{data, size};
  calls.clear();
  for (int count = input.Byte() % 32; count > 0; --count) {
    const uint16_t entry = TapeEntries[input.Byte() % 4];
    calls.push_back({entry, input.Byte()});
  }
  WriteFuzzFile("TAPE.CAS", input.Rest());
  RunHeadless({"--frames", "2", "-tape", "TAPE.CAS"}, CallTraps);
  return 0;
}
