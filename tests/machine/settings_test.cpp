// The settings file: every setting read back as written, the command line
// over the file, damaged files, per-game settings, and the SHA-1 that names
// the games.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/settings_file.h"
#include "support/sha1.h"

namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vexa-settings-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = (folder / "vexa" / "settings.txt").string();
    userSettings = UserSettings{};
    commandLineBase = MachineConfig{};
    machineConfig = MachineConfig{};
    settingsFileName.clear();
  }
  void TearDown() override {
    fs::remove_all(folder);
    commandLineBase = MachineConfig{};
    userSettings = UserSettings{};
    settingsFileName.clear();
  }
  void Write(const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string Read() {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Loads the file, with what it printed on standard error.
  int Load(MachineConfig& config, std::string* errors = nullptr) {
    testing::internal::CaptureStderr();
    const int bad = LoadSettings(file, config);
    const std::string printed = testing::internal::GetCapturedStderr();
    if (errors) *errors = printed;
    return bad;
  }
  static int Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "vexa");
    static std::vector<std::string> keep;
    keep = words;
    std::vector<char*> argv;
    for (std::string& word : keep) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(keep.size()), argv.data());
  }
  fs::path folder;
  std::string file;
};

// Every setting away from its default, saved (the folder made on the way)
// and read back.
TEST_F(Settings, EverySettingComesBackAsSaved) {
  MachineConfig config;
  config.model = ModelMsx;
  config.ramPages = 32;
  config.msxMusicEnabled = 1;
  config.msxAudioEnabled = 1;
  config.framesPerUpdate = 4;
  config.stereoEnabled = 1;
  config.filterMode = 3;
  config.windowScale = 2;
  config.fullScreen = 1;
  config.autoFire = 1;
  UserSettings& user = userSettings;
  user.volume = 40;
  user.mute = true;
  user.keyboardJoystick = true;
  user.joystickKeyA = 'z';
  user.joystickKeyB = '7';
  user.buttonTriggerA = 15;
  user.buttonTriggerB = 14;
  user.buttonKeyboard = 10;
  user.buttonMenu = 18;
  user.padTriggerA = 3;
  user.padTriggerB = 4;
  user.padKeyboard = 5;
  user.padMenu = 9;
  user.lastFolder = "/games/msx";
  user.recent = {"/games/a.rom", "/games/b.zip"};
  GameSettings game;
  game.sha1 = std::string(40, 'a');
  game.model = 1;
  game.mapper = 3;
  game.msxMusic = 0;
  game.keyboardJoystick = 1;
  user.games = {game};
  const UserSettings saved = user;
  ASSERT_TRUE(SaveSettings(file, config));

  MachineConfig read;
  std::string errors;
  EXPECT_EQ(Load(read, &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(read.model, config.model);
  EXPECT_EQ(read.ramPages, config.ramPages);
  EXPECT_EQ(read.msxMusicEnabled, 1);
  EXPECT_EQ(read.msxAudioEnabled, 1);
  EXPECT_EQ(read.framesPerUpdate, 4);
  EXPECT_EQ(read.stereoEnabled, 1);
  EXPECT_EQ(read.filterMode, 3);
  EXPECT_EQ(read.windowScale, 2);
  EXPECT_EQ(read.fullScreen, 1);
  EXPECT_EQ(read.autoFire, 1);
  const UserSettings& back = userSettings;
  EXPECT_EQ(back.volume, 40);
  EXPECT_TRUE(back.mute);
  EXPECT_TRUE(back.keyboardJoystick);
  EXPECT_EQ(back.joystickKeyA, 'z');
  EXPECT_EQ(back.joystickKeyB, '7');
  EXPECT_EQ(back.buttonTriggerA, 15);
  EXPECT_EQ(back.buttonTriggerB, 14);
  EXPECT_EQ(back.buttonKeyboard, 10);
  EXPECT_EQ(back.buttonMenu, 18);
  EXPECT_EQ(back.padTriggerA, 3);
  EXPECT_EQ(back.padTriggerB, 4);
  EXPECT_EQ(back.padKeyboard, 5);
  EXPECT_EQ(back.padMenu, 9);
  EXPECT_EQ(back.lastFolder, saved.lastFolder);
  EXPECT_EQ(back.recent, saved.recent);
  ASSERT_EQ(back.games.size(), 1u);
  EXPECT_EQ(back.games[0].sha1, game.sha1);
  EXPECT_EQ(back.games[0].model, 1);
  EXPECT_EQ(back.games[0].mapper, 3);
  EXPECT_EQ(back.games[0].msxMusic, 0);
  EXPECT_EQ(back.games[0].msxAudio, -1);
  EXPECT_EQ(back.games[0].keyboardJoystick, 1);
  // Saved again, the same text: nothing is lost or reordered on the way.
  const std::string first = Read();
  ASSERT_TRUE(SaveSettings(file, read));
  EXPECT_EQ(Read(), first);
}

// A missing file is the defaults, silently; a damaged one names its first
// bad line once, counts the others and keeps every good line.
TEST_F(Settings, DamagedFilesKeepEveryGoodLine) {
  MachineConfig config;
  std::string errors;
  EXPECT_EQ(Load(config, &errors), 0);
  EXPECT_EQ(errors, "");

  const struct {
    const char* name;
    std::string text;
    int bad;
    const char* message;  // part of the one message
  } cases[] = {
      {"unknown key", "volume = 30\ncolour = red\n", 1, "1 line not understood, the first on line 2"},
      {"bad values", "volume = 300\nmute = maybe\nmodel = MSX3\nvolume = 30\n", 3, "the first on line 1"},
      {"a line without =", "# comment\n\nvolume 30\nvolume = 30\n", 1, "on line 3"},
      {"binary bytes", std::string("volume = 30\n\x01\x02\xFF\x00zz\n", 18), 1, "on line 2"},
      {"numbers outside the command line's ranges", "ram = 257\nscale = 5\nfilter = 6\nscale = 0\nvolume = 30\n", 3,
       "3 lines not understood, the first on line 1"},
      {"a damaged game line", "game = 1234 model=MSX2\nvolume = 30\n", 1, "on line 1"},
      {"no line end at the end", "mute = on\nvolume = 30", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.text);
    const std::string before = Read();
    MachineConfig read;
    EXPECT_EQ(Load(read, &errors), c.bad);
    EXPECT_EQ(userSettings.volume, 30);
    if (c.bad) {
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
      EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one message: " << errors;
    } else {
      EXPECT_EQ(errors, "");
    }
    EXPECT_EQ(Read(), before) << "reading never writes the file";
  }
}

TEST_F(Settings, AFolderOrAnUnreadableFileGivesTheDefaultsWithAMessage) {
  fs::create_directories(file);  // a folder where the file should be
  MachineConfig config;
  std::string errors;
  EXPECT_EQ(Load(config, &errors), 1);
  EXPECT_NE(errors.find("it is a folder"), std::string::npos) << errors;
  fs::remove(file);
  Write("volume = 30\n");
  chmod(file.c_str(), 0);
  if (access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "running as root: every file can be read";
  EXPECT_EQ(Load(config, &errors), 1);
  EXPECT_NE(errors.find("Permission denied"), std::string::npos) << errors;
  EXPECT_EQ(userSettings.volume, 100);
}

// Host names may hold line ends: a folder or image so named is left out of
// the file, never written as a line of its own that sets something else.
TEST_F(Settings, ANameWithALineEndSetsNothingElse) {
  userSettings.lastFolder = "/games/odd\nmodel = MSX";
  userSettings.recent = {"/games/odd\nvolume = 0/a.rom", "/games/b.rom"};
  ASSERT_TRUE(SaveSettings(file, MachineConfig{}));
  MachineConfig read;
  std::string errors;
  EXPECT_EQ(Load(read, &errors), 0) << errors;
  EXPECT_EQ(read.model, ModelMsx2Plus);
  EXPECT_EQ(userSettings.volume, 100);
  EXPECT_EQ(userSettings.lastFolder, "");
  EXPECT_EQ(userSettings.recent, std::vector<std::string>{"/games/b.rom"});
}

// A named pipe or a device in the file's place is never read: a pipe with
// no writer would wait for ever and a device such as /dev/zero never ends.
TEST_F(Settings, APipeOrADeviceGivesTheDefaultsWithAMessage) {
  const struct {
    const char* name;
    void (*make)(const std::string& file);
  } cases[] = {
      {"a named pipe", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"a device", [](const std::string& file) { fs::create_symlink("/dev/zero", file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(file).parent_path());
    fs::remove(file);
    c.make(file);
    MachineConfig config;
    std::string errors;
    EXPECT_EQ(Load(config, &errors), 1);
    EXPECT_NE(errors.find("not a plain file"), std::string::npos) << errors;
    EXPECT_EQ(userSettings.volume, 100);
  }
}

// The file's options are the command line's starting point: what the
// command line names wins for the run, the rest comes from the file; a
// setting the menu changes is saved without the command line's options.
TEST_F(Settings, TheCommandLineOverridesTheFileForItsRunOnly) {
  Write("model = MSX\nmsxmusic = on\nvolume = 50\n");
  Load(commandLineBase);
  ASSERT_EQ(Parse({"-msx2"}), -1);
  EXPECT_EQ(machineConfig.model, ModelMsx2);
  EXPECT_EQ(machineConfig.msxMusicEnabled, 1);
  runStartConfig = machineConfig;
  settingsFileName = file;
  machineConfig.stereoEnabled = 1;  // as the menu would
  ASSERT_TRUE(SaveUserSettings());
  MachineConfig read;
  Load(read);
  EXPECT_EQ(read.model, ModelMsx) << "the command line's -msx2 stays out of the file";
  EXPECT_EQ(read.stereoEnabled, 1);
  EXPECT_EQ(read.msxMusicEnabled, 1);
  EXPECT_EQ(userSettings.volume, 50);
}

TEST_F(Settings, PerGameSettingsApplyToTheirImageOnly) {
  const std::string game = (folder / "game.rom").string(), other = (folder / "other.rom").string();
  std::ofstream(game, std::ios::binary) << std::string(16384, 'G');
  std::ofstream(other, std::ios::binary) << std::string(16384, 'O');
  GameSettings settings;
  settings.sha1 = FileSha1(game);
  settings.model = ModelMsx;
  settings.mapper = 2;
  settings.keyboardJoystick = 1;
  StoreGameSettings(settings);
  settings.mapper = 4;  // stored again: replaced, not added
  StoreGameSettings(settings);
  ASSERT_EQ(userSettings.games.size(), 1u);

  MachineConfig config;
  EXPECT_FALSE(ApplyGameSettings(other, config));
  EXPECT_EQ(config.model, ModelMsx2Plus);
  EXPECT_FALSE(KeyboardJoystickOn());
  EXPECT_TRUE(ApplyGameSettings(game, config));
  EXPECT_EQ(config.model, ModelMsx);
  EXPECT_EQ(config.mapperTypeA, 4);
  EXPECT_EQ(config.msxMusicEnabled, 0) << "a setting the game did not save stays";
  EXPECT_TRUE(KeyboardJoystickOn());
  EXPECT_FALSE(userSettings.keyboardJoystick) << "the game's choice is not the user's setting";
  EXPECT_FALSE(ApplyGameSettings(other, config));
  EXPECT_FALSE(KeyboardJoystickOn()) << "the next image without settings has the user's";
}

TEST_F(Settings, TheRecentListKeepsTenNewestFirstWithoutRepeats) {
  for (int i = 0; i < 12; ++i) RememberRecentImage("/g/" + std::to_string(i) + ".rom");
  RememberRecentImage("/g/5.rom");
  ASSERT_EQ(userSettings.recent.size(), 10u);
  EXPECT_EQ(userSettings.recent[0], "/g/5.rom");
  EXPECT_EQ(userSettings.recent[1], "/g/11.rom");
  EXPECT_EQ(std::count(userSettings.recent.begin(), userSettings.recent.end(), "/g/5.rom"), 1);
}

// The FIPS 180 examples, and a length that ends right at a block's padding.
TEST(Sha1, StandardVectors) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    Sha1 sha;
    Sha1Start(sha);
    // In uneven pieces, as a file is read.
    for (size_t at = 0; at < c.text.size(); at += 777)
      Sha1Add(sha, reinterpret_cast<const uint8_t*>(c.text.data()) + at, std::min<size_t>(777, c.text.size() - at));
    EXPECT_EQ(Sha1Finish(sha), c.digest) << c.text.size();
  }
}

}  // namespace
