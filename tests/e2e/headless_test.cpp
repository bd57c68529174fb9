// The headless runner over the real core and the free ROMs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run.h"

namespace {

// A normal start on the free ROMs, without any optional file of the
// user's, reports no failure: no FAILED line, no cartridge tried that is
// none, nothing on standard error.
TEST(Headless, RunsTheFreeBiosForSomeFramesAndExits) {
  for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
    SCOPED_TRACE(model);
    const std::string folder = CopyOfRunFolder("vexa-headless-run");
    const CommandResult run = RunCommand(HeadlessProgram() + " --frames 10 " + model + " 2>errors.txt", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("RUNNING ROM CODE...\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("EXITED at PC = "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Shutting down...\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Not a valid cartridge ROM"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Loading state from CARTA.sta...absent\n"), std::string::npos) << run.output;
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / "errors.txt"), 0u);
    std::filesystem::remove_all(folder);
  }
}

TEST(Headless, BenchReportsTheRun) {
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames 20 --bench", VEXA_RUN_DIR);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("frames 20"), std::string::npos) << run.output;
}

TEST(Headless, BadOwnOptionsAreRefused) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--frames", "--frames needs a number of frames"},
      {"--frames ten", "--frames needs a number of frames, not 'ten'"},
      {"--frames -3", "--frames needs a number of frames, not '-3'"},
      {"--colour", "Unknown option '--colour'"},
      {"--settings", "--settings needs a file name"},
      {"--settings ''", "--settings needs a file name"},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunCommand(HeadlessProgram() + " " + c.arguments, VEXA_RUN_DIR);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("RUNNING"), std::string::npos) << run.output;
  }
}

// A missing system ROM is named, with where it was looked for and how to get
// the free ones; the status says the start failed.
TEST(Program, MissingRomsStillExitCleanly) {
  const std::string folder = CopyOfRunFolder("vexa-no-roms");
  std::filesystem::remove(std::filesystem::path(folder) / "msx2p.rom");
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames 5", folder);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("  Opening MSX2P.ROM...FAILED\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Cannot load the system ROM 'msx2p.rom' (32768 bytes): No such file or directory."),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("from the current folder"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("`make run`"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Shutting down..."), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("RUNNING"), std::string::npos) << run.output;
  std::filesystem::remove_all(folder);
}

// A run stopped by SIGINT or SIGTERM ends at the next frame as --frames
// would: every file asked for is written and the status is 0. Started in the
// background, the runner is signalled once the machine runs.
TEST(Program, StopSignalEndsTheRunWithItsFiles) {
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    const std::string folder = CopyOfRunFolder("vexa-signal");
    const std::string script =
        HeadlessProgram() +
        " --screenshot shot.png --save-state stopped.sta --dump-state dump.txt --wav sound.wav >out.txt 2>&1 &\n"
        "pid=$!\n"
        "i=0\n"
        "while [ $i -lt 100 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do sleep 0.1; i=$((i+1)); done\n"
        "sleep 0.2\n"
        "kill -" +
        signal +
        " $pid\n"
        "(sleep 20; kill -KILL $pid) >/dev/null 2>&1 &\n"  // never leave it behind
        "watchdog=$!\n"
        "wait $pid\n"
        "echo \"exit status $?\"\n"
        "kill $watchdog 2>/dev/null\n"
        "cat out.txt\n";
    std::ofstream(folder + "/stop.sh") << script;
    const CommandResult run = RunCommand("sh stop.sh", folder);
    EXPECT_NE(run.output.find("exit status 0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Shutting down...\n"), std::string::npos) << run.output;
    for (const char* file : {"shot.png", "stopped.sta", "dump.txt", "sound.wav"})
      EXPECT_GT(std::filesystem::exists(folder + "/" + file) ? std::filesystem::file_size(folder + "/" + file) : 0, 44u)
          << file;
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
