// The launcher behind `make run`: it starts the program in the run folder, so
// the file names the user gives must still name the user's own files there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// A user folder with a stand-in program that prints the folder it runs in and
// each argument on its own line.
struct RunScript : ::testing::Test {
  fs::path user = fs::temp_directory_path() / ("vexa-run-script-" + std::to_string(getpid()));
  fs::path runFolder = user / "run";

  void SetUp() override {
    fs::remove_all(user);
    fs::create_directories(runFolder);
    std::ofstream(user / "fake") << "#!/bin/sh\npwd\nfor a in \"$@\"; do echo \"[$a]\"; done\n";
    fs::permissions(user / "fake", fs::perms::owner_all);
    std::ofstream(user / "game.rom") << "x";
    std::ofstream(user / "32") << "x";
  }
  void TearDown() override { fs::remove_all(user); }

  std::string Launch(const std::string& arguments) {
    const CommandResult run =
        RunCommand("bash '" + std::string(VEXA_SOURCE_DIR) + "/scripts/run.sh' '" + (user / "fake").string() + "' '" +
                       runFolder.string() + "' '" + (user / "demo.bin").string() + "' " + arguments,
                   user.string());
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }
};

TEST_F(RunScript, FileNamesStayTheUsersAndNumbersStayNumbers) {
  const std::string u = fs::canonical(user).string();
  const struct {
    const char* arguments;
    std::string expected;
  } cases[] = {
      {"game.rom", "[" + u + "/game.rom]"},
      // A state file that does not exist yet is saved in the user's folder.
      {"-state new.sta game.rom", "[-state]\n[" + u + "/new.sta]\n"},
      // An option's number is passed on as it is, even when a file has that name.
      {"-ram 32 game.rom", "[-ram]\n[32]\n"},
  };
  for (const auto& c : cases) {
    const std::string output = Launch(c.arguments);
    EXPECT_NE(output.find(c.expected), std::string::npos) << c.arguments << "\n" << output;
    EXPECT_EQ(output.rfind(fs::canonical(runFolder).string() + "\n", 0), 0u) << output;
  }
}

}  // namespace
