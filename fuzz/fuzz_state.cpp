// The state file loader on hostile files. Input: a mode byte, then
//   mode 0: the file itself;
//   mode 1: a real state file of this machine with the rest of the input
//           written over it at the offset given by the next 3 bytes;
//   mode 2: that real file cut to the length given by the next 3 bytes.
// The loaded machine runs two frames and is saved again.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_machine.h"

namespace {

// A state saved by this machine after one frame, made once per process.
const std::vector<uint8_t>& SavedState() {
  static const std::vector<uint8_t> saved = [] {
    KeepFuzzFile("base.sta");
    RunHeadless({"--frames", "1", "--save-state", "base.sta"});
    std::ifstream in("base.sta", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes;
  }();
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzReader input{data, size};
  const int mode = input.Byte() % 3;
  std::vector<uint8_t> file;
  if (mode == 0) {
    file = input.Rest();
  } else {
    file = SavedState();
    if (file.empty()) return 0;
    const size_t at = (input.Byte() | input.Byte() << 8 | input.Byte() << 16) % file.size();
    if (mode == 1) {
      const std::vector<uint8_t> patch = input.Rest();
      for (size_t i = 0; i < patch.size() && at + i < file.size(); ++i) file[at + i] = patch[i];
    } else {
      file.resize(at);
    }
  }
  WriteFuzzFile("GAME.sta", file);
  RunHeadless({"--frames", "2", "-state", "GAME.sta", "--save-state", "again.sta"});
  return 0;
}
