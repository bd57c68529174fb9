// The disk kernel on a hostile disk. Input: eight function calls of 6 bytes
// each (function, two name characters, HL, a record number), then the image
// in drive A. The machine boots from it (a boot sector that starts with a
// jump runs under the kernel; programs on it start the interpreter), and at
// the first frame the calls are made straight on the kernel with an FCB in
// page 3: open, create, read and write in every way, search, delete,
// rename, allocation and absolute sectors, and MSX-DOS 2's find, handle,
// delete, rename, move, attribute and directory calls on paths.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/z80.h"
#include "fuzz_machine.h"
#include "media/dos_kernel.h"
#include "memory/memory.h"

namespace {

// The MSX-DOS 1 functions first, then those of MSX-DOS 2 that take a path or
// a file handle.
constexpr uint8_t Functions[] = {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x1B, 0x21, 0x22, 0x23, 0x24,
                                 0x26, 0x27, 0x28, 0x2F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
                                 0x4A, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x5A};
constexpr uint16_t FcbAt = 0xE000, DmaAt = 0xE100, PathAt = 0xE200, NewAt = 0xE280, FibAt = 0xE300, BufferAt = 0x9000;
// Paths of the MSX-DOS 2 calls; the name's first byte picks one, its second
// is written into it.
constexpr const char* Paths[] = {"FILE.DAT", "SUB", "SUB\\FILE.DAT", "*.*", "A:\\SUB\\*.*",
                                 "..",       "\\",  "B:FILE.DAT",    "X",   "SUB\\..\\..\\FILE"};

void WriteString(uint16_t at, const char* text, uint8_t extra) {
  for (; *text; ++text, ++at) MemoryWrite(at, static_cast<uint8_t>(*text));
  MemoryWrite(at, extra);
  MemoryWrite(static_cast<uint16_t>(at + 1), 0);
}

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
    if (call.function >= 0x40) {
      constexpr size_t PathCount = sizeof Paths / sizeof Paths[0];
      WriteString(PathAt, Paths[call.name[0] % PathCount], call.name[1] < 0x80 ? call.name[1] : 0);
      WriteString(NewAt, Paths[call.record % PathCount], 0);
      state.de.word = PathAt;
      state.af.high = call.name[1];
      state.bc.high = call.record;  // attributes; a handle below
      if ((call.function >= 0x45 && call.function <= 0x4A) || call.function >= 0x52)
        state.bc.high = static_cast<uint8_t>(call.record & 0x0F);
      state.ix.word = FibAt;
      switch (call.function) {
        case 0x48:
        case 0x49:
          state.de.word = BufferAt;
          state.hl.word = call.hl & 0x1FFF;
          break;
        case 0x4A: state.de.word = call.name[0] & 0x80 ? 0xFFFF : call.name[0]; break;
        case 0x4E:
        case 0x4F:
        case 0x53:
        case 0x54: state.hl.word = NewAt; break;
        default: break;
      }
    }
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
