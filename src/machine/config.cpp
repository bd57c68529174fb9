#include "machine/config.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cartridge/cartridge.h"
#include "devices/mouse.h"
#include "machine/state_file.h"
#include "machine/usage.h"
#include "media/disk.h"
#include "support/log.h"
#include "support/packed_image.h"

namespace {

// The files named on the command line (not the defaults), checked before
// the machine starts.
enum class FileKind : uint8_t { Cartridge, Disk, Tape, State, Program };
struct NamedFile {
  const char* option;  // "-diska", ..., or null for a cartridge
  const char* name;
  FileKind kind;
};
constexpr int MaxNamedFiles = 2 * MaxDisksPerDrive + 4;
NamedFile namedFiles[MaxNamedFiles];
int namedFileCount;

bool IsComProgramName(const char* name) {
  const size_t length = std::strlen(name);
  return length > 4 && strcasecmp(name + length - 4, ".com") == 0;
}

void NameFile(const char* option, const char* name, FileKind kind) {
  if (namedFileCount < MaxNamedFiles) namedFiles[namedFileCount++] = {option, name, kind};
}

// Why a file that opens cannot be used as what the command line names it;
// empty when it can.
std::string UseProblem(const NamedFile& file) {
  // Packed images are looked at once they are unpacked.
  if (IsGzipName(file.name) || IsZipName(file.name)) return {};
  switch (file.kind) {
    case FileKind::Cartridge: return CheckCartridgeImage(file.name).problem;
    case FileKind::Disk: return DiskImageProblem(file.name);
    case FileKind::State: return StateFileHeaderProblem(file.name);
    case FileKind::Tape:
    case FileKind::Program: break;
  }
  return {};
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

// What a row's handler works on: the record and what the earlier words set.
struct ParseContext {
  MachineConfig& config;
  const char* program;
  const char* arg;  // the option as typed
  int diskCountA = 0, diskCountB = 0, romOptions = 0;
};

// A handler's answer: go on with the next word, or stop with this status.
constexpr int Continue = -1;

enum class ValueKind : uint8_t { None, Number, Text };

// One row per option of the machine's command line (vexa, and vexa-headless
// after its own options). The parser, the range check and --help all read
// it. A Number row refuses a value outside its range, then sets `field` or
// calls `apply`; a None or Text row calls `apply`.
struct MachineOption {
  const char* name;  // as typed, dash included
  ValueKind kind = ValueKind::None;
  long long minimum = 0, maximum = 0;  // a Number's range, shown by --help
  int32_t MachineConfig::*field = nullptr;
  int (*apply)(ParseContext&, const char* value, long long number) = nullptr;
  const char* missing = nullptr;     // the message when the value is missing
  const char* outOfRange = nullptr;  // for a value outside the range (%s: the value as typed); null: the common one
  const char* helpName = nullptr;    // the left column of --help; null: the row above's line covers it
  const char* help = nullptr;        // "{range}" stands for the range; a line end continues under the text
  // A Number row that also takes names: true with the name's number.
  bool (*byName)(const char* value, long long& number) = nullptr;
};

int AddDisk(ParseContext& context, const char* value, const char** list, int& count, const char* message) {
  if (count >= MaxDisksPerDrive) {
    Log(LogChannel::Program, LogLevel::Error, "%s: %s\n", context.program, message);
    return 2;
  }
  list[count++] = value;
  NameFile(context.arg, value, FileKind::Disk);
  return Continue;
}

int PrintHelp(ParseContext& context, const char*, long long) {
  PrintUsage(context.program, nullptr);
  return 0;
}

int PrintVersionOnly(ParseContext& context, const char*, long long) {
  PrintVersion(context.program);
  return 0;
}

// clang-format off
const MachineOption machineOptions[] = {
    {.name = "-msx1", .apply = [](ParseContext& c, const char*, long long) { c.config.model = ModelMsx; return Continue; },
     .helpName = "-msx1, -msx2, -msx2+", .help = "machine model (default MSX2+)"},
    {.name = "-msx2", .apply = [](ParseContext& c, const char*, long long) { c.config.model = ModelMsx2; return Continue; }},
    {.name = "-msx2+", .apply = [](ParseContext& c, const char*, long long) { c.config.model = ModelMsx2Plus; return Continue; }},
    // Start-up raises RAM and VRAM to what the model has and rounds them up
    // to a power of two, and says so.
    {.name = "-ram", .kind = ValueKind::Number, .minimum = 4, .maximum = 256,
     .field = &MachineConfig::ramPages,
     .missing = "No number of RAM pages supplied",
     .helpName = "-ram N", .help = "main RAM in 16 KB segments, {range} (default 16);\n"
                                   "at least 8 on MSX2/MSX2+, rounded up to a power of two"},
    {.name = "-vram", .kind = ValueKind::Number, .minimum = 2, .maximum = 8,
     .field = &MachineConfig::vramPages,
     .missing = "No number of VRAM pages supplied",
     .helpName = "-vram N", .help = "VRAM in 16 KB pages, {range} (default 8); rounded up to\n"
                                    "2, 4 or 8 on MSX; MSX2 and MSX2+ always have 8"},
    // Above 255 the type would wrap round to another one.
    {.name = "-rom", .kind = ValueKind::Number, .minimum = 0, .maximum = 255,
     .apply = [](ParseContext& c, const char*, long long n) {
       // The first -rom sets both cartridges, a second one cartridge B's.
       if (c.romOptions == 0) {
         c.config.mapperTypeA = c.config.mapperTypeB = static_cast<uint8_t>(n);
       } else if (c.romOptions == 1) {
         c.config.mapperTypeB = static_cast<uint8_t>(n);
       } else {
         Log(LogChannel::Program, LogLevel::Error, "%s: Excessive -rom option\n", c.program);
         return 2;
       }
       ++c.romOptions;
       return Continue;
     },
     .missing = "No ROM mapper type supplied",
     .helpName = "-rom N", .help = "mapper type of the cartridges, {range}, or its name (0-16:\n"
                                   "GENERIC/8kB ... NEO16, KONAMI-SCC, FMPAC, SCC-I; 7 UNKNOWN\n"
                                   "and numbers without a type: guess); a second -rom sets B's",
     .byName = [](const char* value, long long& number) {
       uint8_t type = 0;
       if (!MapperTypeFromName(value, type)) return false;
       number = type;
       return true;
     }},
    {.name = "-diska", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       return AddDisk(c, value, c.config.diskListA, c.diskCountA, "Too many disks for drive A");
     },
     .missing = "No file for drive A",
     .helpName = "-diska FILE, -diskb FILE", .help = "disk image (or a folder, or a .COM program) for drive A / B; repeat to cycle through"},
    {.name = "-diskb", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       return AddDisk(c, value, c.config.diskListB, c.diskCountB, "Too many disks for drive B");
     },
     .missing = "No file for drive B"},
    {.name = "-tape", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       c.config.tapeFileName = value;
       NameFile(c.arg, value, FileKind::Tape);
       return Continue;
     },
     .missing = "No file for the tape",
     .helpName = "-tape FILE", .help = "cassette image (must be writable)"},
    {.name = "-state", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       c.config.stateFileName = value;
       NameFile(c.arg, value, FileKind::State);
       return Continue;
     },
     .missing = "No file to save emulation state",
     .helpName = "-state FILE", .help = "state file to resume from and save to\n"
                                        "(default: cartridge A's name with .sta)"},
    {.name = "-auto", .apply = [](ParseContext& c, const char*, long long) { c.config.autoFire = 1; return Continue; },
     .helpName = "-auto, -noauto", .help = "automatic release of SPACE on / off"},
    {.name = "-noauto", .apply = [](ParseContext& c, const char*, long long) { c.config.autoFire = 0; return Continue; }},
    {.name = "-msxmusic", .apply = [](ParseContext& c, const char*, long long) { c.config.msxMusicEnabled = 1; return Continue; },
     .helpName = "-msxmusic", .help = "mix in MSX-MUSIC (OPLL)"},
    {.name = "-msxaudio", .apply = [](ParseContext& c, const char*, long long) { c.config.msxAudioEnabled = 1; return Continue; },
     .helpName = "-msxaudio", .help = "mix in MSX-AUDIO and answer its ports"},
    {.name = "-stereo", .apply = [](ParseContext& c, const char*, long long) { c.config.stereoEnabled = 1; return Continue; },
     .helpName = "-stereo", .help = "stereo mixing"},
    // The sound ring holds 32768 samples: pacing keeps two or three buffers in it.
    {.name = "-buffer", .kind = ValueKind::Number, .minimum = 16, .maximum = 8192,
     .field = &MachineConfig::audioBufferSamples,
     .missing = "No buffer size supplied",
     .helpName = "-buffer N", .help = "audio buffer in samples, {range} (default 512)"},
    {.name = "-filter", .kind = ValueKind::Number, .minimum = 0, .maximum = 5,
     .field = &MachineConfig::filterMode,
     .missing = "No filter mode supplied", .outOfRange = "Invalid filter mode supplied",
     .helpName = "-filter N", .help = "display filter mode {range}"},
    {.name = "-scale", .kind = ValueKind::Number, .minimum = 1, .maximum = 4,
     .field = &MachineConfig::windowScale,
     .missing = "No window scale supplied", .outOfRange = "Invalid window scale '%s' ({range})",
     .helpName = "-scale N", .help = "window scale {range} (default: the largest that fits)"},
    {.name = "-fullscreen", .apply = [](ParseContext& c, const char*, long long) { c.config.fullScreen = 1; return Continue; },
     .helpName = "-fullscreen", .help = "start in full screen"},
    {.name = "-joystick", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       if (std::strcmp(value, "gp2x") == 0) {
         c.config.joystickTable = JoystickTableGp2x;
       } else if (std::strcmp(value, "pad") == 0) {
         c.config.joystickTable = JoystickTablePad;
       } else {
         Log(LogChannel::Program, LogLevel::Error, "%s: Invalid joystick table '%s' (gp2x or pad)\n", c.program, value);
         return 2;
       }
       return Continue;
     },
     .missing = "No joystick table supplied (gp2x or pad)",
     .helpName = "-joystick gp2x|pad", .help = "force the handheld's or a desktop gamepad's button table"},
    {.name = "-scc", .apply = [](ParseContext& c, const char*, long long) { c.config.sccCartridge = 1; return Continue; },
     .helpName = "-scc", .help = "an SCC sound cartridge (no ROM) in slot B"},
    {.name = "-sccplus", .apply = [](ParseContext& c, const char*, long long) { c.config.sccCartridge = 2; return Continue; },
     .helpName = "-sccplus", .help = "the SCC-I sound cartridge (128 KB RAM) in slot B"},
    {.name = "-fmpac", .apply = [](ParseContext& c, const char*, long long) { c.config.fmPacCartridge = 1; return Continue; },
     .helpName = "-fmpac", .help = "the FM-PAC (fmpac.rom; SRAM kept in PAC.SRM) in slot B,\n"
                                   "or A when B holds an image"},
    {.name = "-mouse", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       // The joystick goes to the other port.
       if (std::strcmp(value, "A") == 0 || std::strcmp(value, "a") == 0) {
         c.config.joystickTypeA = JoystickTypeMouse;
         c.config.joystickTypeB = JoystickTypeJoystick;
       } else if (std::strcmp(value, "B") == 0 || std::strcmp(value, "b") == 0) {
         c.config.joystickTypeB = JoystickTypeMouse;
       } else {
         Log(LogChannel::Program, LogLevel::Error, "%s: Invalid mouse port '%s' (A or B)\n", c.program, value);
         return 2;
       }
       return Continue;
     },
     .missing = "No joystick port for the mouse supplied (A or B)",
     .helpName = "-mouse A|B", .help = "a mouse on joystick port A (the joystick then on B) or B"},
    {.name = "-z80", .kind = ValueKind::Text,
     .apply = [](ParseContext& c, const char* value, long long) {
       if (std::strcmp(value, "plain") == 0) {
         c.config.z80PlainTiming = 1;
       } else if (std::strcmp(value, "msx") == 0) {
         c.config.z80PlainTiming = 0;
       } else {
         Log(LogChannel::Program, LogLevel::Error, "%s: Invalid processor timing '%s' (plain or msx)\n", c.program,
             value);
         return 2;
       }
       return Continue;
     },
     .missing = "No processor timing supplied (plain or msx)",
     .helpName = "-z80 plain|msx", .help = "the plain Z80's cycle counts, or an MSX's (default:\n"
                                           "one wait in every M1 cycle)"},
    {.name = "-h", .apply = PrintHelp, .helpName = "-h, --help", .help = "this text"},
    {.name = "--help", .apply = PrintHelp},
    {.name = "--version", .apply = PrintVersionOnly, .helpName = "--version", .help = "the version"},
};
// clang-format on

const MachineOption* FindOption(const char* arg) {
  for (const MachineOption& option : machineOptions)
    if (std::strcmp(option.name, arg) == 0) return &option;
  return nullptr;
}

// "{range}" in a row's text, written out as "minimum-maximum".
std::string WithRange(const MachineOption& option, const char* text) {
  std::string result(text);
  const size_t at = result.find("{range}");
  if (at != std::string::npos)
    result.replace(at, 7, std::to_string(option.minimum) + "-" + std::to_string(option.maximum));
  return result;
}

// The value of a row that takes one; Continue when it was set.
int TakeValue(const MachineOption& option, ParseContext& context, const char* value) {
  long long number = 0;
  if (option.kind == ValueKind::Number) {
    if (!ReadNumber(value, number) && !(option.byName && option.byName(value, number))) {
      Log(LogChannel::Program, LogLevel::Error, "%s: %s needs a number, not '%s'\n", context.program, option.name,
          value);
      return 2;
    }
    if (number < option.minimum || number > option.maximum) {
      // The row's message may name the value as typed (%s) and its range.
      const std::string message =
          option.outOfRange ? WithRange(option, option.outOfRange)
                            : std::string(option.name) + " %s is out of range (" + WithRange(option, "{range}") + ")";
      const size_t at = message.find("%s");
      const std::string text =
          at == std::string::npos ? message : message.substr(0, at) + value + message.substr(at + 2);
      Log(LogChannel::Program, LogLevel::Error, "%s: %s\n", context.program, text.c_str());
      return 2;
    }
    if (option.field) {
      context.config.*option.field = static_cast<int32_t>(number);
      return Continue;
    }
  }
  return option.apply(context, value, number);
}

}  // namespace

bool MachineOptionRange(const char* name, long long& minimum, long long& maximum) {
  const MachineOption* option = FindOption(name);
  if (!option || option->kind != ValueKind::Number) return false;
  minimum = option->minimum;
  maximum = option->maximum;
  return true;
}

int ParseCommandLine(int argc, char** argv) {
  MachineConfig& config = machineConfig;
  config = commandLineBase;
  namedFileCount = 0;
  ParseContext context{config, argc > 0 ? argv[0] : "vexa", nullptr};
  int fileNames = 0;
  const char* comProgram = nullptr;

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    context.arg = arg;
    const MachineOption* option = FindOption(arg);
    if (!option && arg[0] != '-') {
      // A .COM program where a cartridge goes boots a disk holding it.
      if (IsComProgramName(arg)) {
        if (comProgram) {
          Log(LogChannel::Program, LogLevel::Error, "%s: Excessive filename '%s'\n", context.program, arg);
          return 2;
        }
        comProgram = arg;
        NameFile(nullptr, arg, FileKind::Program);
        continue;
      }
      if (fileNames == 0) {
        config.cartridgeAFileName = arg;
      } else if (fileNames == 1) {
        config.cartridgeBFileName = arg;
      } else {
        Log(LogChannel::Program, LogLevel::Error, "%s: Excessive filename '%s'\n", context.program, arg);
        return 2;
      }
      NameFile(nullptr, arg, FileKind::Cartridge);
      ++fileNames;
      continue;
    }
    if (!option) {
      Log(LogChannel::Program, LogLevel::Error, "%s: Wrong option '%s' (%s --help lists the options)\n",
          context.program, arg, context.program);
      return 2;
    }
    int status;
    if (option->kind == ValueKind::None) {
      status = option->apply(context, nullptr, 0);
    } else if (i + 1 >= argc) {
      Log(LogChannel::Program, LogLevel::Error, "%s: %s\n", context.program, option->missing);
      return 2;
    } else {
      status = TakeValue(*option, context, argv[++i]);
    }
    if (status != Continue) return status;
  }

  if (comProgram) {
    if (context.diskCountA >= MaxDisksPerDrive) {
      Log(LogChannel::Program, LogLevel::Error, "%s: Too many disks for drive A\n", context.program);
      return 2;
    }
    for (int i = context.diskCountA; i > 0; --i) config.diskListA[i] = config.diskListA[i - 1];
    config.diskListA[0] = comProgram;
    ++context.diskCountA;
  }
  if (context.diskCountA > 0) {
    config.diskListA[context.diskCountA] = nullptr;
    config.diskAFileName = config.diskListA[0];
  }
  if (context.diskCountB > 0) {
    config.diskListB[context.diskCountB] = nullptr;
    config.diskBFileName = config.diskListB[0];
  }
  return Continue;
}

void PrintMachineOptions() {
  for (const MachineOption& option : machineOptions)
    if (option.helpName) PrintOptionHelp(option.helpName, WithRange(option, option.help).c_str());
}

bool IsDiskOption(const char* option) {
  return std::strcmp(option, "-diska") == 0 || std::strcmp(option, "-diskb") == 0;
}

bool CheckNamedFiles(const char* program) {
  for (int i = 0; i < namedFileCount; ++i) {
    const NamedFile& file = namedFiles[i];
    std::string reason;
    struct stat info;
    const bool writable = file.kind == FileKind::Tape;
    // A pipe or a device would hold the start at its open or read: only a
    // tape may be a stream.
    if (file.kind != FileKind::Tape && stat(file.name, &info) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISDIR(info.st_mode)) {
      Log(LogChannel::Program, LogLevel::Error, "%s: cannot use '%s': it is not a plain file\n", program, file.name);
      return false;
    }
    FILE* stream = std::fopen(file.name, writable ? "r+b" : "rb");
    // A state file that does not exist yet is made by the first save.
    if (!stream && errno == ENOENT && file.kind == FileKind::State && FolderOfExists(file.name)) continue;
    if (!stream)
      reason = std::strerror(errno);
    else if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode) && !(file.option && IsDiskOption(file.option)))
      reason = "it is a folder";  // only a drive takes a folder (as a disk of its files)
    if (stream) std::fclose(stream);
    const char* verb = "open";
    if (reason.empty()) {
      reason = UseProblem(file);
      verb = "use";
    }
    if (reason.empty()) continue;
    if (file.option)
      Log(LogChannel::Program, LogLevel::Error, "%s: cannot %s '%s' (%s %s): %s\n", program, verb, file.name,
          file.option, file.name, reason.c_str());
    else
      Log(LogChannel::Program, LogLevel::Error, "%s: cannot %s the %s '%s': %s\n", program, verb,
          file.kind == FileKind::Program ? "program" : "cartridge", file.name, reason.c_str());
    return false;
  }
  return true;
}
