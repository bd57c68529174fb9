// The headless runner's own "--" options.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "headless_host.h"
#include "machine/menu.h"
#include "machine/settings_file.h"
#include "machine/usage.h"
#include "machine/user_input.h"
#include "ports/ports.h"
#include "support/log.h"

namespace {

bool TakeBench(char**) {
  headlessOptions.bench = true;
  return true;
}

bool TakeWav(char** values) {
  if (!*values[0]) return HeadlessOptionError("--wav needs a file name");
  headlessOptions.wavFile = values[0];
  return true;
}

bool TakeScreenshot(char** values) {
  if (!*values[0]) return HeadlessOptionError("--screenshot needs a file name");
  headlessOptions.screenshotFile = values[0];
  return true;
}

bool TakeScreenshotEvery(char** values) {
  if (!ParseNumber(values[0], 1, headlessOptions.screenshotEvery))
    return HeadlessOptionError("--screenshot-every needs a number of frames of at least 1, not '%s'", values[0]);
  const char* folder = values[1];
  if (!*folder) return HeadlessOptionError("--screenshot-every needs a folder");
  struct stat info;
  if (stat(folder, &info) != 0) {
    if (mkdir(folder, 0777) != 0)
      return HeadlessOptionError("--screenshot-every: cannot create the folder '%s': %s", folder, std::strerror(errno));
  } else if (!S_ISDIR(info.st_mode)) {
    return HeadlessOptionError("--screenshot-every: '%s' is not a folder", folder);
  }
  headlessOptions.screenshotFolder = folder;
  return true;
}

// Fixes the clock chip's local time, so that runs are deterministic.
bool TakeTime(char** values) {
  if (!RtcFixTime(values[0]))
    return HeadlessOptionError("--time needs a local time YYYY-MM-DDTHH:MM:SS (1980-2079), not '%s'", values[0]);
  return true;
}

bool TakeSaveState(char** values) {
  if (!*values[0]) return HeadlessOptionError("--save-state needs a file name");
  headlessOptions.saveStateFile = values[0];
  return true;
}

// FRAME:FILE
bool TakeLoadStateAt(char** values) {
  const char* text = values[0];
  const char* colon = std::strchr(text, ':');
  if (!colon || !colon[1]) return HeadlessOptionError("--load-state-at needs FRAME:FILE, not '%s'", text);
  const std::string frame(text, colon);
  StateLoad load;
  if (!ParseNumber(frame.c_str(), 1, load.frame))
    return HeadlessOptionError("--load-state-at: '%s' is not a frame number of at least 1 in '%s'", frame.c_str(),
                               text);
  load.fileName = colon + 1;
  headlessOptions.stateLoads.push_back(load);
  return true;
}

bool TakeDumpState(char** values) {
  if (!*values[0]) return HeadlessOptionError("--dump-state needs a file name");
  headlessOptions.dumpFile = values[0];
  return true;
}

// FRAME:NAMES:LENGTH of --press and --key (NAMES is BUTTONS or KEYS): the
// frame, the names between the colons and the length, checked alike.
bool ParseHeldNames(const char* option, const char* names, const char* text, long& frame, long& length,
                    std::string& held) {
  const char* firstColon = std::strchr(text, ':');
  const char* lastColon = std::strrchr(text, ':');
  if (!firstColon || firstColon == lastColon)
    return HeadlessOptionError("%s needs FRAME:%s:LENGTH, not '%s'", option, names, text);
  const std::string frameText(text, firstColon);
  held.assign(firstColon + 1, lastColon);
  if (!ParseNumber(frameText.c_str(), 0, frame))
    return HeadlessOptionError("%s: '%s' is not a frame number in '%s'", option, frameText.c_str(), text);
  if (!ParseNumber(lastColon + 1, 1, length))
    return HeadlessOptionError("%s: '%s' is not a length of at least 1 frame in '%s'", option, lastColon + 1, text);
  // The release falls due at frame + length, which must still be a number.
  if (length > LONG_MAX - frame) return HeadlessOptionError("%s: FRAME + LENGTH is too large in '%s'", option, text);
  return true;
}

bool TakePress(char** values) {
  ButtonPress press;
  std::string buttons;
  if (!ParseHeldNames("--press", "BUTTONS", values[0], press.frame, press.length, buttons)) return false;
  if (!ParseButtons(buttons.c_str(), press.buttons)) return false;
  headlessOptions.presses.push_back(press);
  return true;
}

bool TakeKey(char** values) {
  KeyPress press;
  std::string keys;
  if (!ParseHeldNames("--key", "KEYS", values[0], press.frame, press.length, keys)) return false;
  if (!ParseKeys(keys.c_str(), values[0], press.keys)) return false;
  headlessOptions.keyPresses.push_back(press);
  return true;
}

// A whole base-10 number with an optional minus sign, from low to high.
bool ParseSigned(const char* text, long low, long high, long& value) {
  const bool negative = *text == '-';
  long magnitude = 0;
  if (!ParseNumber(negative ? text + 1 : text, 0, magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return value >= low && value <= high;
}

// FRAME:DX:DY:BUTTONS
bool TakeMouse(char** values) {
  const char* text = values[0];
  std::string parts[4];
  int count = 0;
  for (const char* at = text;; ++at) {
    if (*at == ':' || *at == '\0') {
      if (++count > 4) break;
      if (*at == '\0') break;
    } else if (count < 4) {
      parts[count] += *at;
    }
  }
  if (count != 4) return HeadlessOptionError("--mouse needs FRAME:DX:DY:BUTTONS, not '%s'", text);
  MouseMotion motion;
  if (!ParseNumber(parts[0].c_str(), 0, motion.frame))
    return HeadlessOptionError("--mouse: '%s' is not a frame number in '%s'", parts[0].c_str(), text);
  // A frame's movement, far more than a real mouse reports.
  if (!ParseSigned(parts[1].c_str(), -4096, 4096, motion.dx) || !ParseSigned(parts[2].c_str(), -4096, 4096, motion.dy))
    return HeadlessOptionError("--mouse: the movement must be two numbers -4096 to 4096 in '%s'", text);
  if (!ParseNumber(parts[3].c_str(), 0, motion.buttons) || motion.buttons > 3)
    return HeadlessOptionError("--mouse: BUTTONS is 0-3 (1 left, 2 right) in '%s'", text);
  headlessOptions.mouseMotions.push_back(motion);
  return true;
}

// FRAME:TEXT (the text may hold colons)
bool TakeType(char** values) {
  const char* text = values[0];
  const char* colon = std::strchr(text, ':');
  if (!colon) return HeadlessOptionError("--type needs FRAME:TEXT, not '%s'", text);
  const std::string frame(text, colon);
  long start = 0;
  if (!ParseNumber(frame.c_str(), 0, start))
    return HeadlessOptionError("--type: '%s' is not a frame number in '%s'", frame.c_str(), text);
  return TypeText(start, colon + 1, headlessOptions.keyPresses);
}

void PrintHeadlessOptions();

bool TakeSettings(char** values) {
  if (!*values[0]) return HeadlessOptionError("--settings needs a file name");
  settingsFileName = values[0];
  return true;
}

bool TakeStartBrowser(char**) {
  browseWhenIdle = true;
  return true;
}

bool TakeHelp(char**) {
  PrintUsage("vexa-headless", PrintHeadlessOptions);
  headlessOptions.onlyInformation = true;
  return true;
}

bool TakeVersion(char**) {
  PrintVersion("vexa-headless");
  headlessOptions.onlyInformation = true;
  return true;
}

struct ButtonName {
  const char* name;
  int button;
};
constexpr ButtonName ButtonNames[] = {
    {"UP", ButtonUp},
    {"DOWN", ButtonDown},
    {"LEFT", ButtonLeft},
    {"RIGHT", ButtonRight},
    {"START", ButtonStart},
    {"SELECT", ButtonSelect},
    {"R", ButtonR},
    {"A", ButtonA},
    {"B", ButtonB},
    {"L", ButtonL},
    {"X", ButtonX},
    {"Y", ButtonY},
    {"VOLUP", ButtonVolumeUp},
    {"VOLDOWN", ButtonVolumeDown},
};

}  // namespace

// clang-format off
const HeadlessOption headlessOptionTable[] = {
    {"--frames", 1, "a number of frames", nullptr, &HeadlessOptions::frames, 0,
     "--frames N", "stop after N emulated frames, 0 or more (files asked for\n"
                   "are written)"},
    {"--bench", 0, "", TakeBench, nullptr, 0,
     "--bench", "print frames, seconds, real-time multiple, peak memory"},
    {"--screenshot", 1, "a file name", TakeScreenshot, nullptr, 0,
     "--screenshot FILE.png", "write the last shown picture at exit"},
    {"--screenshot-every", 2, "a number of frames and a folder", TakeScreenshotEvery, nullptr, 0,
     "--screenshot-every K DIR", "write every K-th picture (K 1 or more) as\n"
                                 "DIR/frame-NNNNNN.png"},
    {"--press", 1, "FRAME:BUTTONS:LENGTH", TakePress, nullptr, 0,
     "--press FRAME:BUTTONS:LENGTH", "hold GP2X buttons (UP DOWN LEFT RIGHT START\n"
                                     "SELECT R L A B X Y VOLUP VOLDOWN, joined with +)"},
    {"--key", 1, "FRAME:KEYS:LENGTH", TakeKey, nullptr, 0,
     "--key FRAME:KEYS:LENGTH", "hold MSX keys (SPACE RETURN ESC TAB BS F1-F5 UP DOWN\n"
                                "LEFT RIGHT SHIFT CTRL GRAPH CODE CAPS HOME INS DEL\n"
                                "SELECT STOP, letters A-Z, digits, joined with +)"},
    {"--type", 1, "FRAME:TEXT", TakeType, nullptr, 0,
     "--type FRAME:TEXT", "type TEXT from frame FRAME, SHIFT where needed (\\n RETURN)"},
    {"--mouse", 1, "FRAME:DX:DY:BUTTONS", TakeMouse, nullptr, 0,
     "--mouse FRAME:DX:DY:BUTTONS", "at FRAME move the mouse (-mouse A|B) by DX, DY\n"
                                    "(-4096 to 4096, right and down) and hold BUTTONS\n"
                                    "(0-3: 1 left, 2 right) from then on"},
    {"--time", 1, "a local time YYYY-MM-DDTHH:MM:SS", TakeTime, nullptr, 0,
     "--time YYYY-MM-DDTHH:MM:SS", "start the clock chip at this local time"},
    {"--dump-state", 1, "a file name", TakeDumpState, nullptr, 0,
     "--dump-state FILE", "write a machine dump when the run ends"},
    {"--save-state", 1, "a file name", TakeSaveState, nullptr, 0,
     "--save-state FILE", "save a state file when the run ends"},
    {"--load-state-at", 1, "FRAME:FILE", TakeLoadStateAt, nullptr, 0,
     "--load-state-at FRAME:FILE", "load a state file into the running machine at FRAME"},
    {"--wav", 1, "a file name", TakeWav, nullptr, 0,
     "--wav FILE.wav", "write the mixed sound"},
    {"--settings", 1, "a file name", TakeSettings, nullptr, 0,
     "--settings FILE", "read and write this settings file (by default none)"},
    {"--start-browser", 0, "", TakeStartBrowser, nullptr, 0,
     "--start-browser", "open the file browser at start when nothing is to run;\n"
                        "the frames go on while the menu holds the machine"},
    // The machine's usage lists these two.
    {"--help", 0, "", TakeHelp},
    {"--version", 0, "", TakeVersion},
};
// clang-format on
const int headlessOptionCount = sizeof headlessOptionTable / sizeof headlessOptionTable[0];

bool HeadlessOptionError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log(LogChannel::Program, LogLevel::Error, "vexa-headless: %s\n", text);
  return false;
}

namespace {

void PrintHeadlessOptions() {
  Log(LogChannel::Program, LogLevel::Info, "Headless runner options (vexa-headless only):\n");
  for (int k = 0; k < headlessOptionCount; ++k)
    if (headlessOptionTable[k].helpName) PrintOptionHelp(headlessOptionTable[k].helpName, headlessOptionTable[k].help);
  Log(LogChannel::Program, LogLevel::Info, "  SIGINT or SIGTERM ends the run as --frames would.\n");
}

// A row's values: a number into its field, or its own handler.
bool TakeOption(const HeadlessOption& option, char** values) {
  if (!option.number) return option.take(values);
  if (!ParseNumber(values[0], option.minimum, headlessOptions.*option.number))
    return HeadlessOptionError("%s needs %s, not '%s'", option.name, option.valueText, values[0]);
  return true;
}

}  // namespace

bool ParseNumber(const char* text, long minimum, long& value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && value >= minimum;
}

bool ParseButtons(const char* text, std::vector<int>& buttons) {
  buttons.clear();
  const char* start = text;
  while (true) {
    const char* end = std::strchr(start, '+');
    const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    bool known = false;
    for (const ButtonName& entry : ButtonNames) {
      if (std::strlen(entry.name) == length && std::strncmp(entry.name, start, length) == 0) {
        buttons.push_back(entry.button);
        known = true;
        break;
      }
    }
    if (!known)
      return HeadlessOptionError(
          "--press: unknown button '%.*s' in '%s' (buttons: UP DOWN LEFT RIGHT START SELECT R L A B VOLUP VOLDOWN "
          "X Y, joined with +)",
          static_cast<int>(length), start, text);
    if (!end) return true;
    start = end + 1;
  }
}

bool ParseKeys(const char* text, const char* whole, std::vector<MsxKeyPosition>& keys) {
  keys.clear();
  const char* start = text;
  while (true) {
    const char* end = std::strchr(start, '+');
    const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    const MsxKeyName* key = FindMsxKey(start, length);
    if (!key)
      return HeadlessOptionError(
          "--key: unknown key '%.*s' in '%s' (keys: SPACE RETURN ESC TAB BS F1-F5 UP DOWN LEFT RIGHT SHIFT CTRL "
          "GRAPH CODE CAPS HOME INS DEL SELECT STOP, the letters A-Z and the digits 0-9, joined with +)",
          static_cast<int>(length), start, whole);
    keys.push_back(key->key);
    if (!end) return true;
    start = end + 1;
  }
}

bool TypeText(long frame, const char* text, std::vector<KeyPress>& presses) {
  constexpr long Step = TypeHoldFrames + TypeGapFrames;
  for (const char* p = text; *p; ++p) {
    char character = *p;
    // "\n" is RETURN and "\\" a backslash, so that a shell word can hold both.
    if (character == '\\' && (p[1] == 'n' || p[1] == '\\')) character = *++p == 'n' ? '\n' : '\\';
    MsxCharacterKey key;
    if (!MsxKeyForCharacter(character, key)) {
      if (static_cast<unsigned char>(character) < 0x20 || static_cast<unsigned char>(character) >= 0x7F)
        return HeadlessOptionError("--type: no MSX key types the character 0x%02X in '%s'",
                                   static_cast<unsigned char>(character), text);
      return HeadlessOptionError("--type: no MSX key types '%c' in '%s'", character, text);
    }
    if (frame > LONG_MAX - Step) return HeadlessOptionError("--type: the text runs past the last frame number");
    KeyPress press;
    press.frame = frame;
    press.length = TypeHoldFrames;
    if (key.shift) press.keys.push_back(MsxKey::Shift);
    press.keys.push_back(key.key);
    presses.push_back(press);
    frame += Step;
  }
  return true;
}

int TakeHeadlessOptions(int argc, char** argv) {
  int kept = 1;
  settingsFileName.clear();
  browseWhenIdle = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-h") == 0) {
      TakeHelp(nullptr);
      return 0;
    }
    if (std::strncmp(arg, "--", 2) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const HeadlessOption* option = nullptr;
    for (int k = 0; k < headlessOptionCount; ++k)
      if (std::strcmp(arg, headlessOptionTable[k].name) == 0) option = &headlessOptionTable[k];
    if (!option) {
      HeadlessOptionError("Unknown option '%s'", arg);
      return -1;
    }
    if (i + option->valueCount >= argc) {
      HeadlessOptionError("%s needs %s", arg, option->valueText);
      return -1;
    }
    if (!TakeOption(*option, argv + i + 1)) return -1;
    if (headlessOptions.onlyInformation) return 0;
    i += option->valueCount;
  }
  argv[kept] = nullptr;
  return kept;
}
