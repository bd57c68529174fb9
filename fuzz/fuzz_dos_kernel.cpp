// The disk kernel on a hostile disk. Input: eight function calls of 6 bytes
// each (function, two name characters, HL, a record number), then the image
// in drive A. The machine boots from it (a boot sector that starts with a
// jump runs under the kernel; programs on it start the interpreter), and at
// the first frame the calls are made straight on the kernel with an FCB in
// page 3: open, create, read and write in every way, search, delete,
// rename, allocation and absolute sectors.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/z80.h"
#include "fuzz_machine.h"
#include "media/dos_kernel.h"
#include "memory/memory.h"

namespace {

constexpr uint8_t Functions[] = {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                 0x1B, 0x21, 0x22, 0x23, 0x24, 0x26, 0x27, 0x28, 0x2F};
constexpr uint16_t FcbAt = 0xE000, DmaAt = 0xE100;

struct Call {
  uint8_t function, name[2], record;
  uint16_t hl;
};
std::vector<Call> calls;

void CallKernel(long frame) {
  if (frame != 1) return;
  Z80State state{};
  state.bc.low = 0x1A;
  state.de.word = DmaAt;
  DosFunctionCall(state);
  for (const Call& call : calls) {
    uint8_t fcb[37] = {};
    std::memcpy(fcb + 1, "FILE    DAT", 11);
    fcb[1] = call.name[0];
    fcb[9] = call.name[1];
    std::memcpy(fcb + 0x11, "OTHER   DAT", 11);
    fcb[0x0E] = call.record;
    fcb[0x21] = call.record;
    for (int i = 0; i < 37; ++i) MemoryWrite(static_cast<uint16_t>(FcbAt + i), fcb[i]);
    state = Z80State{};
    state.bc.low = call.function;
    state.de.word = FcbAt;
    state.hl.word = call.hl;
    DosFunctionCall(state);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzReader input{data, size};
  calls.clear();
  for (int i = 0; i < 8; ++i) {
    Call call;
    call.function = Functions[input.Byte() % sizeof Functions];
    call.name[0] = input.Byte();
    call.name[1] = input.Byte();
    call.hl = input.Word();
    call.record = input.Byte();
    calls.push_back(call);
  }
  WriteFuzzFile("DISK.DSK", input.Rest());
  RunHeadless({"--frames", "3", "-diska", "DISK.DSK"}, CallKernel);
  return 0;
}
