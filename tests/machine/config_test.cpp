// The command-line parser: defaults, every option, and its messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cartridge/cartridge.h"
#include "devices/mouse.h"
#include "machine/config.h"
#include "support/run.h"

namespace {

struct ParseResult {
  int status;          // -1: the machine may start
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Parses words (the program name is added) and returns what was printed.
ParseResult Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "vexa");
  static std::vector<std::string> keep;  // the config keeps references to the words
  keep = words;
  std::vector<char*> argv;
  for (std::string& word : keep) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ParseResult result;
  result.status = ParseCommandLine(static_cast<int>(keep.size()), argv.data());
  result.errors = testing::internal::GetCapturedStderr();
  result.output = testing::internal::GetCapturedStdout();
  return result;
}

TEST(CommandLine, NoArgumentsGiveTheDefaults) {
  const ParseResult result = Parse({});
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.output + result.errors, "");
  const MachineConfig& c = machineConfig;
  EXPECT_EQ(c.model, ModelMsx2Plus);
  EXPECT_EQ(c.ramPages, 16);
  EXPECT_EQ(c.vramPages, 8);
  EXPECT_STREQ(c.cartridgeAFileName, "CARTA.ROM");
  EXPECT_STREQ(c.cartridgeBFileName, "CARTB.ROM");
  EXPECT_STREQ(c.diskAFileName, "DRIVEA.DSK");
  EXPECT_STREQ(c.diskBFileName, "DRIVEB.DSK");
  EXPECT_STREQ(c.diskListA[0], "DRIVEA.DSK");
  EXPECT_EQ(c.diskListA[1], nullptr);
  EXPECT_STREQ(c.tapeFileName, "DEFAULT.CAS");
  EXPECT_EQ(c.stateFileName, nullptr);
  EXPECT_EQ(c.mapperTypeA, 7);
  EXPECT_EQ(c.mapperTypeB, 7);
  EXPECT_EQ(c.audioBufferSamples, 512);
  EXPECT_EQ(c.msxMusicEnabled | c.msxAudioEnabled | c.stereoEnabled | c.autoFire, 0);
}

struct MessageCase {
  std::vector<std::string> words;
  std::string errors;  // all of standard error
};

// Every bad command line stops with status 2 and one message on standard error.
TEST(CommandLine, MessagesForBadAndMissingValues) {
  const MessageCase cases[] = {
      {{"-verbose"}, "vexa: Wrong option '-verbose' (vexa --help lists the options)\n"},
      {{"-help"}, "vexa: Wrong option '-help' (vexa --help lists the options)\n"},
      {{"--frames", "10"}, "vexa: Wrong option '--frames' (vexa --help lists the options)\n"},
      {{"-diska"}, "vexa: No file for drive A\n"},
      {{"-diskb"}, "vexa: No file for drive B\n"},
      {{"-tape"}, "vexa: No file for the tape\n"},
      {{"-state"}, "vexa: No file to save emulation state\n"},
      {{"-ram"}, "vexa: No number of RAM pages supplied\n"},
      {{"-vram"}, "vexa: No number of VRAM pages supplied\n"},
      {{"-rom"}, "vexa: No ROM mapper type supplied\n"},
      {{"-buffer"}, "vexa: No buffer size supplied\n"},
      {{"-filter"}, "vexa: No filter mode supplied\n"},
      {{"-filter", "9"}, "vexa: Invalid filter mode supplied\n"},
      {{"-scale", "5"}, "vexa: Invalid window scale '5' (1-4)\n"},
      {{"-scale", "0"}, "vexa: Invalid window scale '0' (1-4)\n"},
      {{"-scale", "two"}, "vexa: -scale needs a number, not 'two'\n"},
      {{"-scale"}, "vexa: No window scale supplied\n"},
      {{"-joystick", "GP2X"}, "vexa: Invalid joystick table 'GP2X' (gp2x or pad)\n"},
      {{"-joystick"}, "vexa: No joystick table supplied (gp2x or pad)\n"},
      {{"-filter", "99999999999"}, "vexa: Invalid filter mode supplied\n"},
      {{"-filter", "-1"}, "vexa: -filter needs a number, not '-1'\n"},
      {{"-ram", "lots"}, "vexa: -ram needs a number, not 'lots'\n"},
      {{"-vram", "  +4x"}, "vexa: -vram needs a number, not '  +4x'\n"},
      {{"-buffer", "-7"}, "vexa: -buffer needs a number, not '-7'\n"},
      {{"-rom", "3k"}, "vexa: -rom needs a number, not '3k'\n"},
      {{"-ram", "99999999999999999999"}, "vexa: -ram needs a number, not '99999999999999999999'\n"},
      {{"-rom", "1", "-rom", "2", "-rom", "3"}, "vexa: Excessive -rom option\n"},
      {{"-rom", "NEO"}, "vexa: -rom needs a number, not 'NEO'\n"},
      {{"-mouse", "C"}, "vexa: Invalid mouse port 'C' (A or B)\n"},
      {{"-mouse"}, "vexa: No joystick port for the mouse supplied (A or B)\n"},
      {{"-z80", "fast"}, "vexa: Invalid processor timing 'fast' (plain or msx)\n"},
      {{"-z80"}, "vexa: No processor timing supplied (plain or msx)\n"},
      {{"a.rom", "b.rom", "c.rom"}, "vexa: Excessive filename 'c.rom'\n"},
      // The first fault ends parsing: nothing after it is read.
      {{"-msx1", "-ram", "-pal"}, "vexa: -ram needs a number, not '-pal'\n"},
      {{"-pal", "-verbose"}, "vexa: Wrong option '-pal' (vexa --help lists the options)\n"},
  };
  for (const MessageCase& c : cases) {
    const ParseResult result = Parse(c.words);
    EXPECT_EQ(result.status, 2) << c.words[0];
    EXPECT_EQ(result.errors, c.errors) << c.words[0];
    EXPECT_EQ(result.output, "") << c.words[0];
  }
}

TEST(CommandLine, HelpAndVersionStopWithStatusZero) {
  for (const char* word : {"--help", "-h"}) {
    const ParseResult result = Parse({"-msx1", word, "-pal"});
    EXPECT_EQ(result.status, 0) << word;
    EXPECT_EQ(result.errors, "") << word;
    EXPECT_EQ(result.output.rfind("Usage: vexa [options] [cartridge A] [cartridge B]\n", 0), 0u) << result.output;
    // Every option and both devices' controls.
    for (const char* part : {"-msx1",
                             "-ram N",
                             "-vram N",
                             "-rom N",
                             "-diska FILE",
                             "-tape FILE",
                             "-state FILE",
                             "-noauto",
                             "-msxmusic",
                             "-msxaudio",
                             "-stereo",
                             "-buffer N",
                             "-filter N",
                             "-scale N",
                             "-fullscreen",
                             "-joystick gp2x|pad",
                             "-scc",
                             "-sccplus",
                             "-fmpac",
                             "-mouse A|B",
                             "-z80 plain|msx",
                             "--version",
                             "F10 quit",
                             "R+SELECT quit",
                             "On-screen keyboard",
                             "Desktop gamepad",
                             "Exit status"})
      EXPECT_NE(result.output.find(part), std::string::npos) << part;
  }
  const ParseResult version = Parse({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("vexa 0.", 0), 0u) << version.output;
}

TEST(CommandLine, OptionValues) {
  Parse({"-rom", "3", "-rom", "5"});
  EXPECT_EQ(machineConfig.mapperTypeA, 3);
  EXPECT_EQ(machineConfig.mapperTypeB, 5);

  Parse({"-rom", "3"});
  EXPECT_EQ(machineConfig.mapperTypeA, 3);
  EXPECT_EQ(machineConfig.mapperTypeB, 3);

  Parse({"-rom", "255"});
  EXPECT_EQ(machineConfig.mapperTypeA, 255);

  // Mapper types by name, in any case.
  Parse({"-rom", "neo16", "-rom", "ASCII8-SRAM8"});
  EXPECT_EQ(machineConfig.mapperTypeA, MapperNeo16);
  EXPECT_EQ(machineConfig.mapperTypeB, MapperAscii8Sram8);

  Parse({"-scc", "-fmpac", "-mouse", "A", "-z80", "plain"});
  EXPECT_EQ(machineConfig.sccCartridge, 1);
  EXPECT_EQ(machineConfig.fmPacCartridge, 1);
  EXPECT_EQ(machineConfig.joystickTypeA, JoystickTypeMouse);
  EXPECT_EQ(machineConfig.joystickTypeB, JoystickTypeJoystick);  // the joystick moves to port B
  EXPECT_EQ(machineConfig.z80PlainTiming, 1);
  Parse({"-sccplus", "-mouse", "b"});
  EXPECT_EQ(machineConfig.sccCartridge, 2);
  EXPECT_EQ(machineConfig.joystickTypeA, JoystickTypeJoystick);
  EXPECT_EQ(machineConfig.joystickTypeB, JoystickTypeMouse);
  EXPECT_EQ(machineConfig.z80PlainTiming, 0);

  Parse({"-filter", "4"});
  EXPECT_EQ(machineConfig.filterMode, 4);

  Parse({"-ram", "20", "-vram", "4", "-buffer", "256"});
  EXPECT_EQ(machineConfig.ramPages, 20);
  EXPECT_EQ(machineConfig.vramPages, 4);
  EXPECT_EQ(machineConfig.audioBufferSamples, 256);

  // A value is taken whatever it looks like, dash included.
  EXPECT_EQ(Parse({"-tape", "-msx1"}).status, -1);
  EXPECT_STREQ(machineConfig.tapeFileName, "-msx1");
  EXPECT_EQ(machineConfig.model, ModelMsx2Plus);

  const ParseResult all =
      Parse({"-msx1", "-auto", "-msxmusic", "-msxaudio", "-stereo", "-state", "s.sta", "x.rom", "y.rom"});
  EXPECT_EQ(all.status, -1);
  EXPECT_EQ(all.output + all.errors, "");
  EXPECT_EQ(machineConfig.model, ModelMsx);
  EXPECT_EQ(machineConfig.autoFire, 1);
  EXPECT_EQ(machineConfig.msxMusicEnabled, 1);
  EXPECT_EQ(machineConfig.msxAudioEnabled, 1);
  EXPECT_EQ(machineConfig.stereoEnabled, 1);
  EXPECT_STREQ(machineConfig.stateFileName, "s.sta");
  EXPECT_STREQ(machineConfig.cartridgeAFileName, "x.rom");
  EXPECT_STREQ(machineConfig.cartridgeBFileName, "y.rom");

  Parse({"-auto", "-noauto", "-msx2"});
  EXPECT_EQ(machineConfig.autoFire, 0);
  EXPECT_EQ(machineConfig.model, ModelMsx2);
}

// Every numeric option's --help line gives its range; the ends of it are
// taken, a value just outside either end is refused with status 2.
TEST(CommandLine, NumericOptionsTakeTheRangeTheirHelpGives) {
  const struct {
    const char* option;
    long long minimum, maximum;
    const char* belowMessage;  // for minimum - 1 (none when the minimum is 0)
    const char* aboveMessage;  // for maximum + 1
  } cases[] = {
      {"-ram", 4, 256, "vexa: -ram 3 is out of range (4-256)\n", "vexa: -ram 257 is out of range (4-256)\n"},
      {"-vram", 2, 8, "vexa: -vram 1 is out of range (2-8)\n", "vexa: -vram 9 is out of range (2-8)\n"},
      {"-rom", 0, 255, nullptr, "vexa: -rom 256 is out of range (0-255)\n"},
      {"-buffer", 16, 8192, "vexa: -buffer 15 is out of range (16-8192)\n",
       "vexa: -buffer 8193 is out of range (16-8192)\n"},
      {"-filter", 0, 5, nullptr, "vexa: Invalid filter mode supplied\n"},
      {"-scale", 1, 4, "vexa: Invalid window scale '0' (1-4)\n", "vexa: Invalid window scale '5' (1-4)\n"},
  };
  const std::string help = Parse({"--help"}).output;
  for (const auto& c : cases) {
    const std::string option = c.option;
    const std::string range = std::to_string(c.minimum) + "-" + std::to_string(c.maximum);
    const size_t line = help.find("\n  " + option + " N ");
    ASSERT_NE(line, std::string::npos) << option;
    EXPECT_NE(help.substr(line, help.find('\n', line + 1) - line).find(range), std::string::npos)
        << option << " shows no range " << range << "\n"
        << help;
    for (const long long taken : {c.minimum, c.maximum}) {
      const ParseResult result = Parse({option, std::to_string(taken)});
      EXPECT_EQ(result.status, -1) << option << " " << taken << ": " << result.errors;
    }
    for (const auto& [refused, message] : {std::pair{c.minimum - 1, c.belowMessage}, {c.maximum + 1, c.aboveMessage}}) {
      if (!message) continue;
      const ParseResult result = Parse({option, std::to_string(refused)});
      EXPECT_EQ(result.status, 2) << option << " " << refused;
      EXPECT_EQ(result.errors, message) << option << " " << refused;
    }
  }
  // Far outside, and beyond 32 bits: refused too, not wrapped or clamped.
  for (const char* value : {"1000", "4294967312", "99999999999"}) {
    const ParseResult result = Parse({"-ram", value});
    EXPECT_EQ(result.status, 2) << value;
    EXPECT_EQ(result.errors, std::string("vexa: -ram ") + value + " is out of range (4-256)\n");
  }
}

TEST(CommandLine, DiskLists) {
  std::vector<std::string> words;
  for (int i = 0; i < 32; ++i) {
    words.push_back("-diska");
    words.push_back(std::string("d").append(std::to_string(i)).append(".dsk"));
  }
  EXPECT_EQ(Parse(words).status, -1);
  EXPECT_STREQ(machineConfig.diskListA[31], "d31.dsk");
  EXPECT_EQ(machineConfig.diskListA[32], nullptr);
  EXPECT_STREQ(machineConfig.diskAFileName, "d0.dsk");
  EXPECT_STREQ(machineConfig.diskListB[0], "DRIVEB.DSK");

  words.push_back("-diska");
  words.push_back("d32.dsk");
  const ParseResult tooMany = Parse(words);
  EXPECT_EQ(tooMany.status, 2);
  EXPECT_EQ(tooMany.errors, "vexa: Too many disks for drive A\n");

  Parse({"-diskb", "one.dsk", "-diskb", "two.dsk"});
  EXPECT_STREQ(machineConfig.diskBFileName, "one.dsk");
  EXPECT_STREQ(machineConfig.diskListB[1], "two.dsk");
  EXPECT_EQ(machineConfig.diskListB[2], nullptr);
  EXPECT_STREQ(machineConfig.diskAFileName, "DRIVEA.DSK");
}

// Both programs as a user starts them: a bad command line or a named file
// that cannot be opened or used (a text, empty or random file as a
// cartridge, a disk of no disk's size, a state file without a state's
// header) fails with its message and status 2 before anything starts (no
// start-up messages, no files written); --help and --version print and end
// with 0.
TEST(CommandLine, ProgramsAnswerBeforeStarting) {
  const std::string vexa = std::string(VEXA_BUILD_DIR).insert(0, 1, '\'').append("/vexa'");
  const std::string headless = HeadlessProgram() + " --frames 1 --screenshot shot.png --wav sound.wav";
  const struct {
    std::string command;
    const char* message;
    int status;
  } cases[] = {
      {vexa + " --frames 10", "Wrong option '--frames' (", 2},
      {vexa + " -pal 5", "Wrong option '-pal'", 2},
      {vexa + " -ram", "No number of RAM pages supplied", 2},
      {vexa + " -ram x", "-ram needs a number, not 'x'", 2},
      {vexa + " -filter 9", "Invalid filter mode supplied", 2},
      {vexa + " -ram 1000", "-ram 1000 is out of range (4-256)", 2},
      {headless + " -ram 257", "-ram 257 is out of range (4-256)", 2},
      {headless + " -buffer 0", "-buffer 0 is out of range (16-8192)", 2},
      {headless + " -msx1 -vram 99", "-vram 99 is out of range (2-8)", 2},
      {vexa + " a.rom b.rom c.rom", "Excessive filename 'c.rom'", 2},
      {vexa + " missing.rom", "cannot open the cartridge 'missing.rom': No such file or directory", 2},
      {vexa + " good.rom missing.rom", "cannot open the cartridge 'missing.rom': No such file or directory", 2},
      {vexa + " screen", "cannot open the cartridge 'screen': it is a folder", 2},
      {vexa + " -diska good.dsk -diska missing.dsk", "cannot open 'missing.dsk' (-diska missing.dsk): No such file", 2},
      // Files that open but cannot be used as what they are named for.
      {vexa + " notes.txt", "cannot use the cartridge 'notes.txt': not a cartridge image (no \"AB\" header", 2},
      {headless + " empty.rom", "cannot use the cartridge 'empty.rom': it is empty", 2},
      {headless + " random.rom", "cannot use the cartridge 'random.rom': not a cartridge image", 2},
      {headless + " -diska odd.dsk", "cannot use 'odd.dsk' (-diska odd.dsk): its size, 1000 bytes, matches no disk", 2},
      // A pipe would hold the start at its open.
      {headless + " pipe.rom", "cannot use 'pipe.rom': it is not a plain file", 2},
      {headless + " -diska pipe.rom", "cannot use 'pipe.rom': it is not a plain file", 2},
      {vexa + " -diskb msx.rom", "cannot use 'msx.rom' (-diskb msx.rom): its size, 32768 bytes, matches no disk", 2},
      {headless + " -state notes.txt", "cannot use 'notes.txt' (-state notes.txt): not a state file", 2},
      {vexa + " -diskb missing.dsk", "cannot open 'missing.dsk' (-diskb missing.dsk): No such file", 2},
      {vexa + " -tape missing.cas", "cannot open 'missing.cas' (-tape missing.cas): No such file", 2},
      {vexa + " -state nowhere/game.sta", "cannot open 'nowhere/game.sta' (-state nowhere/game.sta): No such file", 2},
      {headless + " -msx3", "Wrong option '-msx3'", 2},
      {headless + " missing.rom", "cannot open the cartridge 'missing.rom'", 2},
      {headless + " --key 5:NOPE:3", "--key: unknown key 'NOPE' in '5:NOPE:3' (keys: SPACE RETURN", 2},
      {headless + " --key 5:SHIFT+:3", "--key: unknown key '' in '5:SHIFT+:3'", 2},
      {headless + " --key 5:a:3", "--key: unknown key 'a'", 2},
      {headless + " --key 5:A", "--key needs FRAME:KEYS:LENGTH, not '5:A'", 2},
      {headless + " --key 5:A:0", "--key: '0' is not a length of at least 1 frame in '5:A:0'", 2},
      {headless + " --key x:A:1", "--key: 'x' is not a frame number in 'x:A:1'", 2},
      {headless + " --key", "--key needs FRAME:KEYS:LENGTH", 2},
      {headless + " --type 5", "--type needs FRAME:TEXT, not '5'", 2},
      {headless + " --type -5:abc", "--type: '-5' is not a frame number", 2},
      {headless + " --type '5:caf\xc3\xa9'", "--type: no MSX key types the character 0xC3 in 'caf", 2},
      {headless + " --type '5:a\tb'", "--type: no MSX key types the character 0x09", 2},
      {headless + " --press 5:X+Y:1 --type " + std::to_string(std::numeric_limits<long>::max() - 1) + ":ab",
       "--type: the text runs past the last frame", 2},
      {vexa + " --help", "Usage: vexa [options] [cartridge A] [cartridge B]", 0},
      {vexa + " -msx1 -h", "R+SELECT quit", 0},
      {vexa + " --version", "vexa 0.", 0},
      {headless + " --help", "Usage: vexa-headless [options]", 0},
      {headless + " -h", "--type FRAME:TEXT", 0},
      {headless + " --version", "vexa-headless 0.", 0},
  };
  const std::string folder = CopyOfRunFolder("vexa-command-lines");
  std::filesystem::create_directory(folder + "/screen");
  std::ofstream(folder + "/notes.txt") << "Notes on the games to try.\n";
  std::ofstream(folder + "/empty.rom").flush();
  {
    std::ofstream random(folder + "/random.rom", std::ios::binary);
    uint32_t seed = 12345;
    for (int i = 0; i < 100; ++i) random.put(static_cast<char>((seed = seed * 1103515245 + 12345) >> 24));
  }
  ASSERT_EQ(mkfifo((folder + "/pipe.rom").c_str(), 0600), 0);
  std::ofstream(folder + "/odd.dsk").flush();
  std::filesystem::resize_file(folder + "/odd.dsk", 1000);
  {
    std::string cartridge(16384, '\0');
    cartridge[0] = 'A', cartridge[1] = 'B';
    std::ofstream(folder + "/good.rom", std::ios::binary) << cartridge;
  }
  std::ofstream(folder + "/good.dsk").flush();
  std::filesystem::resize_file(folder + "/good.dsk", 1440 * 512);
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names.insert(entry.path().string());
    return names;
  };
  const std::set<std::string> before = files();
  for (const auto& c : cases) {
    // Without SDL for the target there is no vexa to ask.
    if (!WindowProgramBuilt && c.command.starts_with(vexa)) continue;
    const CommandResult run = RunCommand(c.command, folder);
    EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.command << "\n" << run.output;
    EXPECT_EQ(run.output.find("Allocating"), std::string::npos) << c.command << "\n" << run.output;
    EXPECT_EQ(files(), before) << c.command;
  }
  std::filesystem::remove_all(folder);
}

TEST(CommandLine, WindowAndJoystickOptions) {
  struct Case {
    std::vector<std::string> words;
    int scale, fullScreen;
    uint8_t joystickTable;
  };
  const Case cases[] = {
      {{}, 0, 0, JoystickTableAuto},
      {{"-scale", "3", "-fullscreen", "-joystick", "pad"}, 3, 1, JoystickTablePad},
      {{"-joystick", "gp2x", "-scale", "1"}, 1, 0, JoystickTableGp2x},
  };
  for (const Case& c : cases) {
    const std::string first = c.words.empty() ? "(none)" : c.words[0];
    const ParseResult result = Parse(c.words);
    EXPECT_EQ(result.status, -1) << first << ": " << result.errors;
    EXPECT_EQ(machineConfig.windowScale, c.scale) << first;
    EXPECT_EQ(machineConfig.fullScreen, c.fullScreen) << first;
    EXPECT_EQ(machineConfig.joystickTable, c.joystickTable) << first;
  }
}

}  // namespace
