// The headless runner's clock and dump options.
#include <gtest/gtest.h>

#include <filesystem>

#include "boot_support.h"

namespace {

TEST(HeadlessBootOptions, BadTimesAndDumpFilesAreRefusedWithAMessage) {
  const struct {
    const char* arguments;
    const char* message;
    int status;
  } cases[] = {
      {"--time", "--time needs a local time YYYY-MM-DDTHH:MM:SS", 2},
      {"--time 2026-02-29T12:00:00",
       "--time needs a local time YYYY-MM-DDTHH:MM:SS (1980-2079), not '2026-02-29T12:00:00'", 2},
      {"--time 1970-01-01T00:00:00", "(1980-2079), not '1970-01-01T00:00:00'", 2},
      {"--dump-state ''", "--dump-state needs a file name", 2},
      {"--frames 2 --dump-state no-such-folder/dump.txt", "cannot write the machine dump 'no-such-folder/dump.txt'", 2},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(HeadlessProgram() + " " + c.arguments, VEXA_RUN_DIR);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST(HeadlessBootOptions, DumpHoldsTheMachineAtTheLastFrame) {
  const std::string dumpFile = std::filesystem::temp_directory_path() / ("vexa-dump-" + std::to_string(getpid()));
  const CommandResult run = RunCommand(
      HeadlessProgram() + " --frames 3 --time 2026-06-01T12:00:00 --dump-state " + dumpFile + " -msx1", VEXA_RUN_DIR);
  ASSERT_EQ(run.status, 0) << run.output;
  const MachineDump dump = ReadMachineDump(dumpFile);
  std::filesystem::remove(dumpFile);
  EXPECT_EQ(dump.Number("model", 10), 0);
  EXPECT_EQ(dump.Bytes("registers").size(), 64u);
  EXPECT_EQ(dump.Bytes("status").size(), 16u);
  EXPECT_EQ(dump.Bytes("memory").size(), 65536u);
  EXPECT_EQ(dump.Bytes("vram").size(), 8u * 16384);
  EXPECT_TRUE(dump.Has("pc") && dump.Has("primarySlot") && dump.Has("ramSegments"));
}

}  // namespace
