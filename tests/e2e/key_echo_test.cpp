// The keyboard witness: key_echo.bin prints every character the BIOS
// keyboard routine returns, so a run's output shows what the MSX typed.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

// What the cartridge echoed between its "READY" line and the end of the run.
std::string Echoed(const std::string& output) {
  const size_t ready = output.find("READY\n");
  if (ready == std::string::npos) return "(no READY)";
  const size_t end = output.find("EXITED", ready);
  return output.substr(ready + 6, end == std::string::npos ? std::string::npos : end - ready - 6);
}

std::string RunKeyEcho(const std::string& options, int frames = 400) {
  const std::string cartridge = std::string(VEXA_Z80_DIR) + "/key_echo.bin";
  const CommandResult run = RunCommand(
      HeadlessProgram() + " --frames " + std::to_string(frames) + " " + options + " '" + cartridge + "'", VEXA_RUN_DIR);
  EXPECT_EQ(run.status, 0) << run.output;
  return Echoed(run.output);
}

TEST(KeyEcho, ButtonKeysReachTheBiosKeyboardRoutine) {
  EXPECT_EQ(RunKeyEcho("--press 300:R+A:3 --press 320:R+B:3"), "10");
}

}  // namespace
