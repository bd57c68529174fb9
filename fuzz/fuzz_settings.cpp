// The settings file. Input: the file's bytes. It is read, written back and
// read again: the file the program writes must read back without a bad line
// and give the same text, whatever the file it started from held.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "machine/settings_file.h"
#include "support/machine_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  WriteFuzzFile("settings.txt", std::vector<uint8_t>(data, data + size));
  MachineConfig config;
  LoadSettings("settings.txt", config);
  const std::string written = SettingsText(config);
  if (!SaveSettings("settings.txt", config)) std::abort();
  MachineConfig again;
  if (LoadSettings("settings.txt", again) != 0) std::abort();
  if (SettingsText(again) != written) std::abort();
  return 0;
}
