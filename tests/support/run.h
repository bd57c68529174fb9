// Runs the built programs as a user would, for end-to-end tests.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

struct CommandResult {
  int status = -1;     // exit status, or -1 when the program did not exit
  std::string output;  // standard output and standard error
};

// Runs a shell command line in `folder` and collects what it printed.
inline CommandResult RunCommand(const std::string& commandLine, const std::string& folder = ".") {
  CommandResult result;
  const std::string full = "cd '" + folder + "' && " + commandLine + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
  const int raw = pclose(pipe);
  if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  return result;
}

// A program of this build as a command line starts it: a cross-built
// program runs through the build's emulator (qemu-arm), which VEXA_EMULATOR
// names, with its arguments, ending in a space.
inline std::string BuiltProgram(const std::string& name) {
  return std::string(VEXA_EMULATOR) + VEXA_BUILD_DIR + "/" + name;
}

// The headless runner of this build.
inline std::string HeadlessProgram() { return BuiltProgram("vexa-headless"); }

// The SDL program is built only where SDL 1.2 for the target is found.
constexpr bool WindowProgramBuilt = VEXA_WINDOW_PROGRAM_BUILT;

// A fresh copy of the C-BIOS run folder, for runs that write save files.
inline std::string CopyOfRunFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(VEXA_RUN_DIR))
    fs::copy(entry.path(), folder / entry.path().filename());
  return folder.string();
}
