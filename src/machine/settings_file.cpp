#include "machine/settings_file.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/config.h"
#include "support/files.h"
#include "support/log.h"
#include "support/sha1.h"

UserSettings userSettings;
int gameKeyboardJoystick = -1;
std::string settingsFileName;
MachineConfig runStartConfig;

namespace {

constexpr const char* ButtonNames[] = {"UP",      "UPLEFT", "LEFT",   "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT",
                                       "UPRIGHT", "START",  "SELECT", "L",        "R",    "A",         "B",
                                       "Y",       "X",      "VOLUP",  "VOLDOWN",  "CLICK"};
constexpr const char* ModelWords[] = {"MSX", "MSX2", "MSX2+"};
// Longer than any line the program writes (a path is at most PATH_MAX).
constexpr size_t MaxLineLength = PATH_MAX + 64;

bool ReadInt(const std::string& text, int low, int high, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

bool ReadSwitch(const std::string& text, int& value) {
  if (text == "on")
    value = 1;
  else if (text == "off")
    value = 0;
  else
    return false;
  return true;
}

bool ReadModel(const std::string& text, int& value) {
  for (int i = 0; i < 3; ++i)
    if (strcasecmp(text.c_str(), ModelWords[i]) == 0) {
      value = i;
      return true;
    }
  return false;
}

bool ReadButton(const std::string& text, int& value) {
  for (int i = 0; i < 19; ++i)
    if (strcasecmp(text.c_str(), ButtonNames[i]) == 0) {
      value = i;
      return true;
    }
  return false;
}

// A joystick key: SPACE, a letter or a digit.
bool ReadKey(const std::string& text, char& key) {
  if (strcasecmp(text.c_str(), "SPACE") == 0) {
    key = ' ';
    return true;
  }
  if (text.size() != 1 || !std::isalnum(static_cast<unsigned char>(text[0]))) return false;
  key = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return true;
}

std::string KeyWord(char key) {
  return key == ' ' ? "SPACE" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key))));
}

std::string Trim(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(start, end - start);
}

// The machine options kept in the file, each read into and written from
// the configuration record.
struct ConfigSetting {
  const char* key;
  enum Kind { Switch, Number, Model } kind;
  int low, high;       // a Number's range, unless the command line's option gives it
  const char* option;  // the command-line option of the same number, or null
  bool zeroIsDefault;  // 0 also stands for the option's default (the scale: the largest that fits)
  int (*get)(const MachineConfig&);
  void (*set)(MachineConfig&, int);
};

// clang-format off
const ConfigSetting ConfigSettings[] = {
    {"model", ConfigSetting::Model, 0, 2, nullptr, false, [](const MachineConfig& c) { return int{c.model}; }, [](MachineConfig& c, int v) { c.model = static_cast<uint8_t>(v); }},
    {"ram", ConfigSetting::Number, 4, 256, "-ram", false, [](const MachineConfig& c) { return int{c.ramPages}; }, [](MachineConfig& c, int v) { c.ramPages = v; }},
    {"msxmusic", ConfigSetting::Switch, 0, 1, nullptr, false, [](const MachineConfig& c) { return int{c.msxMusicEnabled}; }, [](MachineConfig& c, int v) { c.msxMusicEnabled = v; }},
    {"msxaudio", ConfigSetting::Switch, 0, 1, nullptr, false, [](const MachineConfig& c) { return int{c.msxAudioEnabled}; }, [](MachineConfig& c, int v) { c.msxAudioEnabled = v; }},
    {"frameskip", ConfigSetting::Number, 0, 5, nullptr, false, [](const MachineConfig& c) { return c.framesPerUpdate - 1; }, [](MachineConfig& c, int v) { c.framesPerUpdate = static_cast<uint8_t>(v + 1); }},
    {"stereo", ConfigSetting::Switch, 0, 1, nullptr, false, [](const MachineConfig& c) { return int{c.stereoEnabled}; }, [](MachineConfig& c, int v) { c.stereoEnabled = v; }},
    {"filter", ConfigSetting::Number, 0, 5, "-filter", false, [](const MachineConfig& c) { return int{c.filterMode}; }, [](MachineConfig& c, int v) { c.filterMode = v; }},
    {"scale", ConfigSetting::Number, 0, 4, "-scale", true, [](const MachineConfig& c) { return int{c.windowScale}; }, [](MachineConfig& c, int v) { c.windowScale = v; }},
    {"fullscreen", ConfigSetting::Switch, 0, 1, nullptr, false, [](const MachineConfig& c) { return int{c.fullScreen}; }, [](MachineConfig& c, int v) { c.fullScreen = v; }},
    {"autofire", ConfigSetting::Switch, 0, 1, nullptr, false, [](const MachineConfig& c) { return int{c.autoFire}; }, [](MachineConfig& c, int v) { c.autoFire = static_cast<uint8_t>(v); }},
};

// The user's own settings.
struct UserSetting {
  const char* key;
  enum Kind { Switch, Number, Button, PadButton, Key } kind;
  int low, high;
  int UserSettings::*number;
  bool UserSettings::*flag;
  char UserSettings::*key_;
};
const UserSetting UserSettingTable[] = {
    {"volume", UserSetting::Number, 0, 100, &UserSettings::volume, nullptr, nullptr},
    {"mute", UserSetting::Switch, 0, 1, nullptr, &UserSettings::mute, nullptr},
    {"keyboard_joystick", UserSetting::Switch, 0, 1, nullptr, &UserSettings::keyboardJoystick, nullptr},
    {"joystick_key_a", UserSetting::Key, 0, 0, nullptr, nullptr, &UserSettings::joystickKeyA},
    {"joystick_key_b", UserSetting::Key, 0, 0, nullptr, nullptr, &UserSettings::joystickKeyB},
    {"button_trigger_a", UserSetting::Button, 0, 18, &UserSettings::buttonTriggerA, nullptr, nullptr},
    {"button_trigger_b", UserSetting::Button, 0, 18, &UserSettings::buttonTriggerB, nullptr, nullptr},
    {"button_keyboard", UserSetting::Button, 0, 18, &UserSettings::buttonKeyboard, nullptr, nullptr},
    {"button_menu", UserSetting::Button, 0, 18, &UserSettings::buttonMenu, nullptr, nullptr},
    {"pad_trigger_a", UserSetting::PadButton, 0, 31, &UserSettings::padTriggerA, nullptr, nullptr},
    {"pad_trigger_b", UserSetting::PadButton, 0, 31, &UserSettings::padTriggerB, nullptr, nullptr},
    {"pad_keyboard", UserSetting::PadButton, 0, 31, &UserSettings::padKeyboard, nullptr, nullptr},
    {"pad_menu", UserSetting::PadButton, 0, 31, &UserSettings::padMenu, nullptr, nullptr},
};
// clang-format on

bool ReadConfigSetting(const ConfigSetting& setting, const std::string& text, MachineConfig& config) {
  int value = 0;
  long long low = setting.low, high = setting.high;
  if (setting.option) MachineOptionRange(setting.option, low, high);
  if (setting.zeroIsDefault && text == "0") low = 0;
  bool ok = setting.kind == ConfigSetting::Switch ? ReadSwitch(text, value)
            : setting.kind == ConfigSetting::Model
                ? ReadModel(text, value)
                : ReadInt(text, static_cast<int>(low), static_cast<int>(high), value);
  if (ok) setting.set(config, value);
  return ok;
}

std::string ConfigSettingText(const ConfigSetting& setting, const MachineConfig& config) {
  const int value = setting.get(config);
  if (setting.kind == ConfigSetting::Switch) return value ? "on" : "off";
  if (setting.kind == ConfigSetting::Model) return ModelWords[value >= 0 && value <= 2 ? value : 2];
  return std::to_string(value);
}

bool ReadUserSetting(const UserSetting& setting, const std::string& text, UserSettings& user) {
  int value = 0;
  switch (setting.kind) {
    case UserSetting::Switch:
      if (!ReadSwitch(text, value)) return false;
      user.*setting.flag = value != 0;
      return true;
    case UserSetting::Number:
    case UserSetting::PadButton:
      if (!ReadInt(text, setting.low, setting.high, value)) return false;
      user.*setting.number = value;
      return true;
    case UserSetting::Button:
      if (!ReadButton(text, value)) return false;
      user.*setting.number = value;
      return true;
    case UserSetting::Key: return ReadKey(text, user.*setting.key_);
  }
  return false;
}

std::string UserSettingText(const UserSetting& setting, const UserSettings& user) {
  switch (setting.kind) {
    case UserSetting::Switch: return user.*setting.flag ? "on" : "off";
    case UserSetting::Number:
    case UserSetting::PadButton: return std::to_string(user.*setting.number);
    case UserSetting::Button: return ButtonNames[user.*setting.number];
    case UserSetting::Key: return KeyWord(user.*setting.key_);
  }
  return {};
}

// "SHA1 model=MSX2 mapper=3 msxmusic=on ..."
bool ReadGame(const std::string& text, GameSettings& game) {
  size_t at = text.find(' ');
  game = GameSettings{};
  game.sha1 = text.substr(0, at);
  if (game.sha1.size() != 40) return false;
  for (char& c : game.sha1) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (at != std::string::npos) {
    const size_t start = at + 1;
    at = text.find(' ', start);
    const std::string word = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (word.empty()) continue;
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    bool ok;
    if (key == "model")
      ok = ReadModel(value, game.model);
    else if (key == "mapper")
      ok = ReadInt(value, 0, 7, game.mapper);
    else if (key == "msxmusic")
      ok = ReadSwitch(value, game.msxMusic);
    else if (key == "msxaudio")
      ok = ReadSwitch(value, game.msxAudio);
    else if (key == "keyboard_joystick")
      ok = ReadSwitch(value, game.keyboardJoystick);
    else
      ok = false;
    if (!ok) return false;
  }
  return true;
}

std::string GameText(const GameSettings& game) {
  std::string text = game.sha1;
  if (game.model >= 0) text += std::string(" model=") + ModelWords[game.model];
  if (game.mapper >= 0) text += " mapper=" + std::to_string(game.mapper);
  if (game.msxMusic >= 0) text += std::string(" msxmusic=") + (game.msxMusic ? "on" : "off");
  if (game.msxAudio >= 0) text += std::string(" msxaudio=") + (game.msxAudio ? "on" : "off");
  if (game.keyboardJoystick >= 0) text += std::string(" keyboard_joystick=") + (game.keyboardJoystick ? "on" : "off");
  return text;
}

// A host name that a line can hold: no line end or other control byte, which
// would end the line early and be read as settings of their own.
bool IsLineText(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Interprets one line; false when it is damaged or unknown.
bool ReadLine(const std::string& line, MachineConfig& config, UserSettings& user) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;  // not text
  const std::string text = Trim(line);
  if (text.empty() || text[0] == '#') return true;
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  const std::string key = Trim(text.substr(0, equals));
  const std::string value = Trim(text.substr(equals + 1));
  for (const ConfigSetting& setting : ConfigSettings)
    if (key == setting.key) return ReadConfigSetting(setting, value, config);
  for (const UserSetting& setting : UserSettingTable)
    if (key == setting.key) return ReadUserSetting(setting, value, user);
  if (key == "last_folder") {
    user.lastFolder = value;
    return true;
  }
  if (key == "recent") {
    if (value.empty() || static_cast<int>(user.recent.size()) >= RecentImageCount) return false;
    user.recent.push_back(value);
    return true;
  }
  if (key == "game") {
    GameSettings game;
    if (!ReadGame(value, game)) return false;
    user.games.push_back(game);
    return true;
  }
  return false;
}

}  // namespace

std::string DefaultSettingsFileName() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/vexa/settings.txt";
#if defined(__arm__)
  // The handheld: beside the program.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    self[length] = '\0';
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "vexa-settings.txt";
  }
  return "vexa-settings.txt";
#else
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/vexa/settings.txt";
  return {};
#endif
}

int LoadSettings(const std::string& fileName, MachineConfig& config) {
  userSettings = UserSettings{};
  gameKeyboardJoystick = -1;
  if (fileName.empty()) return 0;
  struct stat info;
  if (stat(fileName.c_str(), &info) != 0 && errno == ENOENT) return 0;  // defaults
  const char* problem = nullptr;
  FILE* file = nullptr;
  // Only a plain file is read: a pipe without a writer would wait for ever,
  // and a device such as /dev/zero never ends.
  if (stat(fileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    problem = "it is a folder";
  else if (stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    problem = "it is not a plain file";
  else if (!(file = std::fopen(fileName.c_str(), "rb")))
    problem = std::strerror(errno);
  if (problem) {
    Log(LogChannel::Program, LogLevel::Error, "vexa: cannot read the settings file '%s': %s; the defaults are used\n",
        fileName.c_str(), problem);
    return 1;
  }
  UserSettings user;
  int bad = 0, firstBad = 0, number = 0;
  std::string line;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    // A line longer than any setting is damaged: the rest of it is read
    // past, not kept, so that a large binary file takes no memory.
    bool overlong = false;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
      if (line.size() < MaxLineLength)
        line += static_cast<char>(c);
      else
        overlong = true;
    more = c != EOF;
    if (!more && line.empty()) break;
    ++number;
    if (overlong || !ReadLine(line, config, user)) {
      if (!bad) firstBad = number;
      ++bad;
    }
  }
  std::fclose(file);
  userSettings = user;
  if (bad)
    Log(LogChannel::Program, LogLevel::Error,
        "vexa: the settings file '%s' has %d line%s not understood, the first on line %d; the other settings are "
        "used\n",
        fileName.c_str(), bad, bad == 1 ? "" : "s", firstBad);
  return bad;
}

std::string SettingsText(const MachineConfig& config) {
  std::string text = "# Vexa settings: written by the program when a setting changes.\n";
  for (const ConfigSetting& setting : ConfigSettings)
    text += std::string(setting.key) + " = " + ConfigSettingText(setting, config) + "\n";
  for (const UserSetting& setting : UserSettingTable)
    text += std::string(setting.key) + " = " + UserSettingText(setting, userSettings) + "\n";
  if (!userSettings.lastFolder.empty() && IsLineText(userSettings.lastFolder))
    text += "last_folder = " + userSettings.lastFolder + "\n";
  for (const std::string& recent : userSettings.recent)
    if (IsLineText(recent)) text += "recent = " + recent + "\n";
  for (const GameSettings& game : userSettings.games) text += "game = " + GameText(game) + "\n";
  return text;
}

bool SaveSettings(const std::string& fileName, const MachineConfig& config) {
  if (fileName.empty()) return false;
  // The folder is made on the first save.
  for (size_t slash = fileName.find('/', 1); slash != std::string::npos; slash = fileName.find('/', slash + 1))
    mkdir(fileName.substr(0, slash).c_str(), 0755);
  const std::string text = SettingsText(config);
  const bool saved = WriteFileAtomically(fileName.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!saved)
    Log(LogChannel::Program, LogLevel::Error, "vexa: cannot write the settings file '%s'\n", fileName.c_str());
  return saved;
}

bool SaveUserSettings() {
  if (settingsFileName.empty()) return false;
  MachineConfig merged = commandLineBase;
  for (const ConfigSetting& setting : ConfigSettings)
    if (setting.get(machineConfig) != setting.get(runStartConfig)) setting.set(merged, setting.get(machineConfig));
  if (!SaveSettings(settingsFileName, merged)) return false;
  commandLineBase = merged;
  runStartConfig = machineConfig;
  return true;
}

void RememberRecentImage(const std::string& fileName) {
  if (fileName.empty()) return;
  std::string absolute = fileName;
  if (fileName[0] != '/') {
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder)) absolute = std::string(folder) + "/" + fileName;
  }
  std::vector<std::string>& recent = userSettings.recent;
  for (size_t i = 0; i < recent.size(); ++i)
    if (recent[i] == absolute) {
      recent.erase(recent.begin() + static_cast<long>(i));
      break;
    }
  recent.insert(recent.begin(), absolute);
  if (static_cast<int>(recent.size()) > RecentImageCount) recent.resize(RecentImageCount);
}

GameSettings* FindGameSettings(const std::string& sha1) {
  for (GameSettings& game : userSettings.games)
    if (game.sha1 == sha1) return &game;
  return nullptr;
}

void StoreGameSettings(const GameSettings& game) {
  if (GameSettings* stored = FindGameSettings(game.sha1))
    *stored = game;
  else
    userSettings.games.push_back(game);
}

std::string FileSha1(const std::string& fileName) {
  FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return {};
  Sha1 sha;
  Sha1Start(sha);
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) Sha1Add(sha, chunk, got);
  const bool failed = std::ferror(file);
  std::fclose(file);
  return failed ? std::string() : Sha1Finish(sha);
}

bool ApplyGameSettings(const std::string& fileName, MachineConfig& config) {
  gameKeyboardJoystick = -1;
  if (userSettings.games.empty()) return false;
  const GameSettings* game = FindGameSettings(FileSha1(fileName));
  if (!game) return false;
  if (game->model >= 0) config.model = static_cast<uint8_t>(game->model);
  if (game->mapper >= 0) config.mapperTypeA = static_cast<uint8_t>(game->mapper);
  if (game->msxMusic >= 0) config.msxMusicEnabled = game->msxMusic;
  if (game->msxAudio >= 0) config.msxAudioEnabled = game->msxAudio;
  gameKeyboardJoystick = game->keyboardJoystick;
  return true;
}
