// The command line: the headless runner's own options and the machine's.
// Input: arguments separated by NUL bytes (at most 24). A run is cut to two
// frames by a --frames 2 after them. Every '/' becomes '_' (and ".." "_."),
// so that a run reads and writes only in the scratch folder; a few files are there to be
// named (a cartridge, a disk, a tape, a state file).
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
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size && arguments.size() <= 24; ++i) {
    if (data[i] == 0)
      arguments.emplace_back();
    else
      arguments.back().push_back(data[i] == '/' ? '_' : static_cast<char>(data[i]));
  }
  if (arguments.size() > 24) arguments.resize(24);
  for (std::string& argument : arguments)
    if (argument == "..") argument = "_.";  // the parent folder is outside too
  arguments.push_back("--frames");
  arguments.push_back("2");
  RunHeadless(arguments);
  return 0;
}
