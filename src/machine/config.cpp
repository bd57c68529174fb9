#include "machine/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    {"filter", nullptr},
    {"scale", "%s: No window scale supplied\n"},
    {"joystick", "%s: No joystick table supplied (gp2x or pad)\n"},
};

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

// Validates the filter mode whether or not a value was given.
void CheckFilterMode(MachineConfig& config, const char* program) {
  if (static_cast<uint32_t>(config.filterMode) > 5) {
    std::printf("%s: Invalid filter mode supplied\n", program);
    config.filterMode = 0;
  }
}

}  // namespace

void ParseCommandLine(int argc, char** argv) {
  MachineConfig& config = machineConfig;
  config = MachineConfig{};
  const char* program = argc > 0 ? argv[0] : "vexa";

  int diskCountA = 0, diskCountB = 0, romOptions = 0, fileNames = 0;

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      if (fileNames == 0)
        config.cartridgeAFileName = arg;
      else if (fileNames == 1)
        config.cartridgeBFileName = arg;
      else
        std::printf("%s: Excessive filename '%s'\n", program, arg);
      ++fileNames;
      continue;
    }

    const char* word = arg + 1;
    if (ApplyFlagOption(config, word)) continue;

    const ValueOption* option = FindValueOption(word);
    if (option == nullptr) {
      std::printf("%s: Wrong option '%s'\n", program, arg);
      continue;
    }
    if (i + 1 >= argc) {
      if (option->missingMessage) std::printf(option->missingMessage, program);
      if (std::strcmp(word, "filter") == 0) CheckFilterMode(config, program);
      break;
    }
    const char* value = argv[++i];
    const long number = std::strtol(value, nullptr, 10);

    if (std::strcmp(word, "diska") == 0) {
      if (diskCountA < MaxDisksPerDrive)
        config.diskListA[diskCountA++] = value;
      else
        std::printf("%s: Too many disks for drive A\n", program);
    } else if (std::strcmp(word, "diskb") == 0) {
      if (diskCountB < MaxDisksPerDrive)
        config.diskListB[diskCountB++] = value;
      else
        std::printf("%s: Too many disks for drive B\n", program);
    } else if (std::strcmp(word, "tape") == 0) {
      config.tapeFileName = value;
    } else if (std::strcmp(word, "state") == 0) {
      config.stateFileName = value;
    } else if (std::strcmp(word, "ram") == 0) {
      config.ramPages = static_cast<int32_t>(number);
    } else if (std::strcmp(word, "vram") == 0) {
      config.vramPages = static_cast<int32_t>(number);
    } else if (std::strcmp(word, "rom") == 0) {
      if (romOptions == 0) {
        config.mapperTypeA = config.mapperTypeB = static_cast<uint8_t>(number);
      } else if (romOptions == 1) {
        config.mapperTypeB = static_cast<uint8_t>(number);
      } else {
        std::printf("%s: Excessive -rom option\n", program);
      }
      ++romOptions;
    } else if (std::strcmp(word, "buffer") == 0) {
      config.audioBufferSamples = static_cast<int32_t>(number);
    } else if (std::strcmp(word, "filter") == 0) {
      config.filterMode = static_cast<int32_t>(number);
      CheckFilterMode(config, program);
    } else if (std::strcmp(word, "scale") == 0) {
      if (number >= 1 && number <= 4)
        config.windowScale = static_cast<int32_t>(number);
      else
        std::printf("%s: Invalid window scale '%s' (1-4)\n", program, value);
    } else if (std::strcmp(word, "joystick") == 0) {
      if (std::strcmp(value, "gp2x") == 0)
        config.joystickTable = JoystickTableGp2x;
      else if (std::strcmp(value, "pad") == 0)
        config.joystickTable = JoystickTablePad;
      else
        std::printf("%s: Invalid joystick table '%s' (gp2x or pad)\n", program, value);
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
}
