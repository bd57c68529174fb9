// What every fuzz target shares: a scratch folder holding the system ROMs,
// where each input runs the headless program's whole start-up, a few
// frames and the shut-down, in this process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads fuzz input front to back; past the end every read gives 0.
struct FuzzReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // The bytes not read yet.
  std::vector<uint8_t> Rest() {
    std::vector<uint8_t> rest(data + (at < size ? at : size), data + size);
    at = size;
    return rest;
  }
};

// Once per process: makes the scratch folder, copies the ROMs of the run
// folder into it and makes it the current folder. Standard output (the
// machine's start-up messages) goes to /dev/null unless VEXA_FUZZ_VERBOSE is
// set. Calls after the first do nothing.
void FuzzSetUp();

void WriteFuzzFile(const char* name, const std::vector<uint8_t>& bytes);
// Keeps the file of this name in the scratch folder across runs.
void KeepFuzzFile(const char* name);

// Runs vexa-headless with these arguments (argv[0] is added) and returns
// its exit status. pollHook, when given, runs after each input poll of the
// headless host, once per emulated frame, with the frame count. Files the run
// left in the scratch folder are removed afterwards, so that every input
// starts from the same folder.
int RunHeadless(const std::vector<std::string>& arguments, void (*pollHook)(long frame) = nullptr);
