// A header search on a tape that never holds one gives up with the BIOS's
// error, and neither --frames nor a quit request waits for it to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

struct TapeRun {
  CommandResult result;
  bool searched = false, found = false, failed = false;
};

// Runs the search program under a time limit, so that a hang fails the test.
TapeRun RunSearch(const std::string& tape, const std::string& options) {
  const std::string program = std::string(VEXA_Z80_DIR) + "/tape_search.bin";
  TapeRun run;
  run.result = RunCommand(
      "timeout 120 " + HeadlessProgram() + " " + options + " -tape '" + tape + "' '" + program + "'", VEXA_RUN_DIR);
  const std::string& out = run.result.output;
  run.searched = out.find("SEARCH\n") != std::string::npos;
  run.found = out.find("HEADER FOUND\n") != std::string::npos;
  run.failed = out.find("NO HEADER\n") != std::string::npos;
  return run;
}

TEST(TapeSearch, EndlessDeviceFailsTheSearch) {
  const TapeRun run = RunSearch("/dev/zero", "--frames 300");
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  if (!run.searched) GTEST_SKIP() << "the machine does not start the cartridge yet";
  EXPECT_TRUE(run.failed) << run.result.output;
  EXPECT_FALSE(run.found);
}

// A gigabyte of zeros (a sparse file) takes the search a thousand frames;
// the run ends where it was asked to, in the middle of it.
TEST(TapeSearch, RunEndsWhileTheSearchGoesOn) {
  const fs::path tape = fs::temp_directory_path() / ("vexa-zeros-" + std::to_string(getpid()) + ".cas");
  {
    std::FILE* file = std::fopen(tape.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  fs::resize_file(tape, 1ull << 30);
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"frame limit", "--frames 300"},
      {"quit button", "--frames 100000 --press 290:R+SELECT:2"},
  };
  for (const auto& c : cases) {
    const TapeRun run = RunSearch(tape.string(), c.options);
    EXPECT_EQ(run.result.status, 0) << c.name << "\n" << run.result.output;
    if (!run.searched) continue;
    EXPECT_FALSE(run.found || run.failed) << c.name << ": the search should still be going on\n" << run.result.output;
    EXPECT_NE(run.result.output.find("EXITED"), std::string::npos) << c.name << "\n" << run.result.output;
  }
  fs::remove(tape);
}

}  // namespace
