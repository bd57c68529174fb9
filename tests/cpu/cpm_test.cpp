// The CP/M runner: the exerciser's verdict, the BDOS calls and bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/run.h"

namespace {

struct RunResult {
  int status;
  std::string out;
};

// A run that does not end by itself is cut off, so a hang fails the test.
// `errors` says where standard error goes: into the output by default.
RunResult RunCpm(const std::string& arguments, const char* errors = "2>&1") {
  const std::string command = "timeout 20 " + BuiltProgram("vexa-cpm") + " " + arguments + " " + errors;
  FILE* pipe = popen(command.c_str(), "r");
  RunResult result{-1, {}};
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(Cpm, ExerciserPassesEveryCase) {
  const RunResult r = RunCpm(std::string(VEXA_Z80_DIR) + "/exerciser.bin");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("cases, all passed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
}

TEST(Cpm, BdosPrintsAndReturnToZeroEndsTheRun) {
  const RunResult r = RunCpm(std::string(VEXA_Z80_DIR) + "/cpm_hello.bin");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Hello, CP/M!", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("emulated MHz"), std::string::npos) << r.out;
}

TEST(Cpm, BdosSystemResetEndsTheRun) {
  const std::string name = testing::TempDir() + "/reset.com";
  std::ofstream(name) << std::string("\x0E\x00\xCD\x05\x00\x18\xFE", 7);  // LD C,0; CALL 5; JR $
  const RunResult r = RunCpm("--max-tstates 100000 " + name);
  EXPECT_EQ(r.status, 0) << r.out;
}

// The usage and every option on standard output, and nothing is run.
TEST(Cpm, HelpPrintsTheUsageAndSucceeds) {
  for (const char* arguments : {"--help", "-h", "--help missing.com", "--max-tstates 5 -h"}) {
    const RunResult r = RunCpm(arguments, "2>/dev/null");
    EXPECT_EQ(r.status, 0) << arguments;
    EXPECT_EQ(r.out.rfind("usage: vexa-cpm [--max-tstates N] FILE.COM\n", 0), 0u) << arguments << ": " << r.out;
    EXPECT_NE(r.out.find("  --max-tstates N        stop the run after N"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("T-states in"), std::string::npos) << r.out;
  }
}

TEST(Cpm, BadInputGetsAMessageAndFailure) {
  const std::string dir = testing::TempDir();
  std::ofstream(dir + "/empty.com").close();
  std::ofstream(dir + "/big.com") << std::string(0xFF01, '\0');
  std::ofstream(dir + "/spin.com") << std::string("\x18\xFE", 2);  // JR $
  // Nothing raises interrupts here, so a HALT never ends, enabled or not.
  std::ofstream(dir + "/di-halt.com") << std::string("\xF3\x76", 2);
  std::ofstream(dir + "/ei-halt.com") << std::string("\xFB\x76", 2);
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"", "usage: vexa-cpm"},
      {dir + "/missing.com", "cannot open"},
      {dir + "/empty.com", "is empty"},
      {dir + "/big.com", "is larger than 65280 bytes"},
      {"--max-tstates 0 " + dir + "/spin.com", "takes a positive number"},
      {"--max-tstates -5 " + dir + "/spin.com", "takes a positive number"},
      {"--max-tstates 99999999999999999999 " + dir + "/spin.com", "takes a positive number"},
      {"--max-tstates 100000 " + dir + "/spin.com", "without a jump to 0000h"},
      {dir + "/di-halt.com", "HALT at 0101h"},
      {dir + "/ei-halt.com", "HALT at 0101h"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunCpm(c.arguments);
    EXPECT_NE(r.status, 0) << c.arguments;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << ": " << r.out;
  }
}

}  // namespace
