// The command-line parser: defaults, every option, and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/config.h"

namespace {

// Parses words (the program name is added) and returns what was printed.
std::string Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "vexa");
  static std::vector<std::string> keep;  // the config keeps references to the words
  keep = words;
  std::vector<char*> argv;
  for (std::string& word : keep) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  ParseCommandLine(static_cast<int>(keep.size()), argv.data());
  return testing::internal::GetCapturedStdout();
}

TEST(CommandLine, NoArgumentsGiveTheDefaults) {
  EXPECT_EQ(Parse({}), "");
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
  std::string output;
};

TEST(CommandLine, MessagesForBadAndMissingValues) {
  const MessageCase cases[] = {
      {{"-verbose"}, "vexa: Wrong option '-verbose'\n"},
      {{"-help"}, "vexa: Wrong option '-help'\n"},
      {{"--frames"}, "vexa: Wrong option '--frames'\n"},
      {{"-diska"}, "vexa: No file for drive A\n"},
      {{"-diskb"}, "vexa: No file for drive B\n"},
      {{"-tape"}, "vexa: No file for the tape\n"},
      {{"-state"}, "vexa: No file to save emulation state\n"},
      {{"-ram"}, "vexa: No number of RAM pages supplied\n"},
      {{"-vram"}, "vexa: No number of VRAM pages supplied\n"},
      {{"-rom"}, "vexa: No ROM mapper type supplied\n"},
      {{"-buffer"}, "vexa: No buffer size supplied\n"},
      {{"-filter"}, ""},
      {{"-filter", "9"}, "vexa: Invalid filter mode supplied\n"},
      {{"-filter", "-1"}, "vexa: Invalid filter mode supplied\n"},
      {{"-rom", "1", "-rom", "2", "-rom", "3"}, "vexa: Excessive -rom option\n"},
      {{"a.rom", "b.rom", "c.rom"}, "vexa: Excessive filename 'c.rom'\n"},
      // A missing value ends parsing: nothing after it is read.
      {{"-msx1", "-ram"}, "vexa: No number of RAM pages supplied\n"},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(Parse(c.words), c.output) << c.words[0];
  }
}

TEST(CommandLine, OptionValues) {
  Parse({"-rom", "3", "-rom", "5"});
  EXPECT_EQ(machineConfig.mapperTypeA, 3);
  EXPECT_EQ(machineConfig.mapperTypeB, 5);

  Parse({"-rom", "3"});
  EXPECT_EQ(machineConfig.mapperTypeA, 3);
  EXPECT_EQ(machineConfig.mapperTypeB, 3);

  Parse({"-rom", "300"});
  EXPECT_EQ(machineConfig.mapperTypeA, 44);

  Parse({"-rom", "1", "-rom", "2", "-rom", "3"});
  EXPECT_EQ(machineConfig.mapperTypeA, 1);
  EXPECT_EQ(machineConfig.mapperTypeB, 2);

  Parse({"-filter", "9"});
  EXPECT_EQ(machineConfig.filterMode, 0);
  Parse({"-filter", "4"});
  EXPECT_EQ(machineConfig.filterMode, 4);

  Parse({"-ram", "lots", "-vram", "  +4x", "-buffer", "-7"});
  EXPECT_EQ(machineConfig.ramPages, 0);
  EXPECT_EQ(machineConfig.vramPages, 4);
  EXPECT_EQ(machineConfig.audioBufferSamples, -7);

  // A value is taken whatever it looks like, dash included.
  Parse({"-tape", "-msx1"});
  EXPECT_STREQ(machineConfig.tapeFileName, "-msx1");
  EXPECT_EQ(machineConfig.model, ModelMsx2Plus);

  // A wrong option takes no value: the next word is a file name.
  EXPECT_EQ(Parse({"-pal", "5"}), "vexa: Wrong option '-pal'\n");
  EXPECT_STREQ(machineConfig.cartridgeAFileName, "5");

  Parse({"-msx1", "-auto", "-msxmusic", "-msxaudio", "-stereo", "-state", "s.sta", "x.rom", "y.rom"});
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

TEST(CommandLine, DiskLists) {
  std::vector<std::string> words;
  for (int i = 0; i < 33; ++i) {
    words.push_back("-diska");
    words.push_back(std::string("d").append(std::to_string(i)).append(".dsk"));
  }
  EXPECT_EQ(Parse(words), "vexa: Too many disks for drive A\n");
  EXPECT_STREQ(machineConfig.diskListA[31], "d31.dsk");
  EXPECT_EQ(machineConfig.diskListA[32], nullptr);
  EXPECT_STREQ(machineConfig.diskAFileName, "d0.dsk");
  EXPECT_STREQ(machineConfig.diskListB[0], "DRIVEB.DSK");

  Parse({"-diskb", "one.dsk", "-diskb", "two.dsk"});
  EXPECT_STREQ(machineConfig.diskBFileName, "one.dsk");
  EXPECT_STREQ(machineConfig.diskListB[1], "two.dsk");
  EXPECT_EQ(machineConfig.diskListB[2], nullptr);
  EXPECT_STREQ(machineConfig.diskAFileName, "DRIVEA.DSK");
}

TEST(CommandLine, WindowAndJoystickOptions) {
  struct Case {
    std::vector<std::string> words;
    std::string output;
    int scale, fullScreen;
    uint8_t joystickTable;
  };
  const Case cases[] = {
      {{}, "", 0, 0, JoystickTableAuto},
      {{"-scale", "3", "-fullscreen", "-joystick", "pad"}, "", 3, 1, JoystickTablePad},
      {{"-joystick", "gp2x", "-scale", "1"}, "", 1, 0, JoystickTableGp2x},
      {{"-scale", "5"}, "vexa: Invalid window scale '5' (1-4)\n", 0, 0, JoystickTableAuto},
      {{"-scale", "0"}, "vexa: Invalid window scale '0' (1-4)\n", 0, 0, JoystickTableAuto},
      {{"-scale"}, "vexa: No window scale supplied\n", 0, 0, JoystickTableAuto},
      {{"-joystick", "GP2X"}, "vexa: Invalid joystick table 'GP2X' (gp2x or pad)\n", 0, 0, JoystickTableAuto},
      {{"-joystick"}, "vexa: No joystick table supplied (gp2x or pad)\n", 0, 0, JoystickTableAuto},
  };
  for (const Case& c : cases) {
    const std::string joined = c.words.empty() ? "(none)" : c.words[0];
    EXPECT_EQ(Parse(c.words), c.output) << joined;
    EXPECT_EQ(machineConfig.windowScale, c.scale) << joined;
    EXPECT_EQ(machineConfig.fullScreen, c.fullScreen) << joined;
    EXPECT_EQ(machineConfig.joystickTable, c.joystickTable) << joined;
  }
}

}  // namespace
