// The command line: the headless runner's own options and the machine's.
// Input: arguments separated by NUL bytes (at most 24). A run is cut to two
// frames by a --frames 2 before them. Every '/' becomes '_' (and ".." "_."),
// so that a run reads and writes only in the scratch folder, where a
// cartridge, a disk and a tape are there to be named.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  static const bool filesMade = [] {
    for (const char* name : {"GAME.ROM", "A.DSK", "T.CAS"}) {
      KeepFuzzFile(name);
      // A cartridge that only loops: "AB", start 4010h, JR to itself.
      std::vector<uint8_t> bytes(16384, 0);
      bytes[0] = 'A';
      bytes[1] = 'B';
      bytes[2] = 0x10;
      bytes[3] = 0x40;
      bytes[0x10] = 0x18;
      bytes[0x11] = 0xFE;
      WriteFuzzFile(name, bytes);
    }
    return true;
  }();
  (void)filesMade;
  // The frame limit comes first, where no option can take it as its value,
  // and no --frames of the input replaces it.
  std::vector<std::string> arguments = {"--frames", "2", ""};
  for (size_t i = 0; i < size && arguments.size() <= 26; ++i) {
    if (data[i] == 0)
      arguments.emplace_back();
    else
      arguments.back().push_back(data[i] == '/' ? '_' : static_cast<char>(data[i]));
  }
  if (arguments.size() > 26) arguments.resize(26);
  std::vector<std::string> kept;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i >= 2 && arguments[i] == "--frames") continue;
    kept.push_back(arguments[i] == ".." ? "_." : arguments[i]);  // the parent folder is outside too
  }
  RunHeadless(kept);
  return 0;
}
