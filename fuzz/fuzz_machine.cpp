#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "headless_host.h"
#include "machine/program.h"
#include "machine/user_input.h"
#include "support/host.h"

namespace fs = std::filesystem;

namespace {

bool ready;
std::set<std::string> romFiles;  // what the scratch folder holds between runs
void (*currentPollHook)(long frame);
HostInterface hookedHost;

void HookedPoll() {
  headlessHost.pollInput();
  if (currentPollHook) currentPollHook(headlessFrameCount);
}

void RemoveLeftovers() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::current_path(), error))
    if (!romFiles.count(entry.path().filename().string())) fs::remove_all(entry.path(), error);
}

}  // namespace

// libFuzzer reads corpus files and writes artifacts after the first input
// has changed the current folder: make the paths on its command line
// absolute before it starts.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  words.assign(*argv, *argv + *argc);
  for (size_t i = 1; i < words.size(); ++i) {
    std::string& word = words[i];
    const size_t equals = word.find('=');
    if (word[0] != '-')
      word = fs::absolute(word).string();
    else if (equals != std::string::npos &&
             (word.rfind("-artifact_prefix=", 0) == 0 || word.rfind("-exact_artifact_path=", 0) == 0 ||
              word.rfind("-dict=", 0) == 0))
      word = word.substr(0, equals + 1) + fs::absolute(word.substr(equals + 1)).string();
  }
  pointers.clear();
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
  return 0;
}

void FuzzSetUp() {
  if (ready) return;
  ready = true;
  std::string pattern = (fs::temp_directory_path() / "vexa-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("vexa fuzz: cannot make a scratch folder");
    std::abort();
  }
  const fs::path folder = pattern;
  for (const auto& entry : fs::directory_iterator(VEXA_FUZZ_ROM_DIR)) {
    fs::copy(entry.path(), folder / entry.path().filename());
    romFiles.insert(entry.path().filename().string());
  }
  fs::current_path(folder);
  // The scratch folder goes when the process ends, whatever the last input did.
  static const std::string scratch = folder.string();
  std::atexit([] {
    std::error_code error;
    fs::remove_all(scratch, error);
  });
  if (!std::getenv("VEXA_FUZZ_VERBOSE") && !std::freopen("/dev/null", "w", stdout)) std::abort();
}

void WriteFuzzFile(const char* name, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(name, "wb");
  if (!file) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
}

void KeepFuzzFile(const char* name) { romFiles.insert(name); }

int RunHeadless(const std::vector<std::string>& arguments, void (*pollHook)(long frame)) {
  std::vector<std::string> words = {"vexa-headless"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  headlessOptions = HeadlessOptions{};
  quitRequested = 0;
  int status;
  if (!pollHook) {
    status = HeadlessMain(static_cast<int>(words.size()), argv.data());
  } else {
    // HeadlessMain's steps with the headless host's poll wrapped.
    const int argc = TakeHeadlessOptions(static_cast<int>(words.size()), argv.data());
    if (argc < 0) {
      status = 2;
    } else {
      hookedHost = headlessHost;
      hookedHost.pollInput = HookedPoll;
      currentPollHook = pollHook;
      SetHost(&hookedHost);
      status = ProgramMain(argc, argv.data());
      currentPollHook = nullptr;
    }
  }
  headlessOptions = HeadlessOptions{};
  RemoveLeftovers();
  return status;
}
