#include "machine/config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/usage.h"

namespace {

// Options that take a value, with the message printed when it is missing.
struct ValueOption {
  const char* word;
  const char* missingMessage;
};

const ValueOption valueOptions[] = {
    {"diska", "%s: No file for drive A\n"},
    {"diskb", "%s: No file for drive B\n"},
    {"tape", "%s: No file for the tape\n"},
    {"state", "%s: No file to save emulation state\n"},
    {"ram", "%s: No number of RAM pages supplied\n"},
    {"vram", "%s: No number of VRAM pages supplied\n"},
    {"rom", "%s: No ROM mapper type supplied\n"},
    {"buffer", "%s: No buffer size supplied\n"},
    {"filter", "%s: No filter mode supplied\n"},
    {"scale", "%s: No window scale supplied\n"},
    {"joystick", "%s: No joystick table supplied (gp2x or pad)\n"},
};

// The files named on the command line (not the defaults), checked before
// the machine starts.
struct NamedFile {
  const char* option;  // "-diska", ..., or null for a cartridge
  const char* name;
  bool writable;  // opened for reading and writing (the tape)
  bool mayBeNew;  // may not exist yet when its folder does (the state file)
};
constexpr int MaxNamedFiles = 2 * MaxDisksPerDrive + 4;
NamedFile namedFiles[MaxNamedFiles];
int namedFileCount;

void NameFile(const char* option, const char* name, bool writable = false, bool mayBeNew = false) {
  if (namedFileCount < MaxNamedFiles) namedFiles[namedFileCount++] = {option, name, writable, mayBeNew};
}

// True when the folder that would hold `name` exists.
bool FolderOfExists(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (!slash) return true;
  const std::string folder(name, slash == name ? 1 : static_cast<size_t>(slash - name));
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A whole base-10 number without sign or blanks, that fits 64 bits (so that
// every host reads the same numbers).
bool ReadNumber(const char* text, long long& number) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  number = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// A number for a 32-bit setting: larger ones stand at the largest, which the
// start-up clamps like any other large value.
int32_t Clamped32(long long number) { return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number); }

const ValueOption* FindValueOption(const char* word) {
  for (const ValueOption& option : valueOptions)
    if (std::strcmp(option.word, word) == 0) return &option;
  return nullptr;
}

// Sets a flag option; false when the word is not one.
bool ApplyFlagOption(MachineConfig& config, const char* word) {
  struct Flag {
    const char* word;
    void (*apply)(MachineConfig&);
  };
  static const Flag flags[] = {
      {"auto", [](MachineConfig& c) { c.autoFire = 1; }},
      {"noauto", [](MachineConfig& c) { c.autoFire = 0; }},
      {"msx1", [](MachineConfig& c) { c.model = ModelMsx; }},
      {"msx2", [](MachineConfig& c) { c.model = ModelMsx2; }},
      {"msx2+", [](MachineConfig& c) { c.model = ModelMsx2Plus; }},
      {"msxmusic", [](MachineConfig& c) { c.msxMusicEnabled = 1; }},
      {"msxaudio", [](MachineConfig& c) { c.msxAudioEnabled = 1; }},
      {"stereo", [](MachineConfig& c) { c.stereoEnabled = 1; }},
      {"fullscreen", [](MachineConfig& c) { c.fullScreen = 1; }},
  };
  for (const Flag& flag : flags) {
    if (std::strcmp(flag.word, word) == 0) {
      flag.apply(config);
      return true;
    }
  }
  return false;
}

// Validates the filter mode; false after the message.
bool CheckFilterMode(MachineConfig& config, const char* program) {
  if (static_cast<uint32_t>(config.filterMode) > 5) {
    std::fprintf(stderr, "%s: Invalid filter mode supplied\n", program);
    config.filterMode = 0;
    return false;
  }
  return true;
}

}  // namespace

int ParseCommandLine(int argc, char** argv) {
  MachineConfig& config = machineConfig;
  config = MachineConfig{};
  namedFileCount = 0;
  const char* program = argc > 0 ? argv[0] : "vexa";

  int diskCountA = 0, diskCountB = 0, romOptions = 0, fileNames = 0;

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout, program, nullptr);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      PrintVersion(program);
      return 0;
    }
    if (arg[0] != '-') {
      if (fileNames == 0) {
        config.cartridgeAFileName = arg;
      } else if (fileNames == 1) {
        config.cartridgeBFileName = arg;
      } else {
        std::fprintf(stderr, "%s: Excessive filename '%s'\n", program, arg);
        return 2;
      }
      NameFile(nullptr, arg);
      ++fileNames;
      continue;
    }

    const char* word = arg + 1;
    if (ApplyFlagOption(config, word)) continue;

    const ValueOption* option = FindValueOption(word);
    if (option == nullptr) {
      std::fprintf(stderr, "%s: Wrong option '%s' (%s --help lists the options)\n", program, arg, program);
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, option->missingMessage, program);
      return 2;
    }
    const char* value = argv[++i];
    long long number = 0;
    const bool isNumber = ReadNumber(value, number);
    const bool wantsNumber = std::strcmp(word, "ram") == 0 || std::strcmp(word, "vram") == 0 ||
                             std::strcmp(word, "rom") == 0 || std::strcmp(word, "buffer") == 0 ||
                             std::strcmp(word, "filter") == 0 || std::strcmp(word, "scale") == 0;
    if (wantsNumber && !isNumber) {
      std::fprintf(stderr, "%s: %s needs a number, not '%s'\n", program, arg, value);
      return 2;
    }

    if (std::strcmp(word, "diska") == 0) {
      if (diskCountA >= MaxDisksPerDrive) {
        std::fprintf(stderr, "%s: Too many disks for drive A\n", program);
        return 2;
      }
      config.diskListA[diskCountA++] = value;
      NameFile(arg, value);
    } else if (std::strcmp(word, "diskb") == 0) {
      if (diskCountB >= MaxDisksPerDrive) {
        std::fprintf(stderr, "%s: Too many disks for drive B\n", program);
        return 2;
      }
      config.diskListB[diskCountB++] = value;
      NameFile(arg, value);
    } else if (std::strcmp(word, "tape") == 0) {
      config.tapeFileName = value;
      NameFile(arg, value, true);
    } else if (std::strcmp(word, "state") == 0) {
      config.stateFileName = value;
      NameFile(arg, value, false, true);
    } else if (std::strcmp(word, "ram") == 0) {
      config.ramPages = Clamped32(number);
    } else if (std::strcmp(word, "vram") == 0) {
      config.vramPages = Clamped32(number);
    } else if (std::strcmp(word, "rom") == 0) {
      if (romOptions == 0) {
        config.mapperTypeA = config.mapperTypeB = static_cast<uint8_t>(number);
      } else if (romOptions == 1) {
        config.mapperTypeB = static_cast<uint8_t>(number);
      } else {
        std::fprintf(stderr, "%s: Excessive -rom option\n", program);
        return 2;
      }
      ++romOptions;
    } else if (std::strcmp(word, "buffer") == 0) {
      config.audioBufferSamples = Clamped32(number);
    } else if (std::strcmp(word, "filter") == 0) {
      config.filterMode = number > 5 ? 6 : static_cast<int32_t>(number);
      if (!CheckFilterMode(config, program)) return 2;
    } else if (std::strcmp(word, "scale") == 0) {
      if (number < 1 || number > 4) {
        std::fprintf(stderr, "%s: Invalid window scale '%s' (1-4)\n", program, value);
        return 2;
      }
      config.windowScale = static_cast<int32_t>(number);
    } else if (std::strcmp(word, "joystick") == 0) {
      if (std::strcmp(value, "gp2x") == 0) {
        config.joystickTable = JoystickTableGp2x;
      } else if (std::strcmp(value, "pad") == 0) {
        config.joystickTable = JoystickTablePad;
      } else {
        std::fprintf(stderr, "%s: Invalid joystick table '%s' (gp2x or pad)\n", program, value);
        return 2;
      }
    }
  }

  if (diskCountA > 0) {
    config.diskListA[diskCountA] = nullptr;
    config.diskAFileName = config.diskListA[0];
  }
  if (diskCountB > 0) {
    config.diskListB[diskCountB] = nullptr;
    config.diskBFileName = config.diskListB[0];
  }
  return -1;
}

bool CheckNamedFiles(const char* program) {
  for (int i = 0; i < namedFileCount; ++i) {
    const NamedFile& file = namedFiles[i];
    const char* reason = nullptr;
    struct stat info;
    FILE* stream = std::fopen(file.name, file.writable ? "r+b" : "rb");
    if (!stream && errno == ENOENT && file.mayBeNew && FolderOfExists(file.name)) continue;  // a save creates it
    if (!stream)
      reason = std::strerror(errno);
    else if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode))
      reason = "it is a folder";
    if (stream) std::fclose(stream);
    if (!reason) continue;
    if (file.option)
      std::fprintf(stderr, "%s: cannot open '%s' (%s %s): %s\n", program, file.name, file.option, file.name, reason);
    else
      std::fprintf(stderr, "%s: cannot open the cartridge '%s': %s\n", program, file.name, reason);
    return false;
  }
  return true;
}
