// The settings that last between runs, in a plain text file of "key = value"
// lines: the options the menu changes, the key and button maps, the last
// folder, the recent images and per-game settings keyed by the image's
// SHA-1. The file is written atomically when a setting changes; a damaged
// line is reported once, by number, and every other line still counts.
#pragma once
#include <string>
#include <vector>

#include "support/machine_config.h"

// Settings of one image, applied when it is started; -1: not set.
struct GameSettings {
  std::string sha1;  // 40 lower-case hexadecimal digits
  int model = -1;
  int mapper = -1;
  int msxMusic = -1;
  int msxAudio = -1;
  int keyboardJoystick = -1;
};

constexpr int RecentImageCount = 10;

struct UserSettings {
  int volume = 100;  // percent, in steps of 10
  bool mute = false;
  // The desktop's cursor keys and two keys (by the character they type)
  // drive joystick A and its triggers.
  bool keyboardJoystick = false;
  char joystickKeyA = ' ';
  char joystickKeyB = 'm';
  // GP2X button (by its number) that acts as each role.
  int buttonTriggerA = 13;  // B
  int buttonTriggerB = 12;  // A
  int buttonKeyboard = 9;   // SELECT
  int buttonMenu = 8;       // START
  // Desktop gamepad buttons for the same roles.
  int padTriggerA = 0;
  int padTriggerB = 1;
  int padKeyboard = 2;
  int padMenu = 7;
  std::string lastFolder;
  std::vector<std::string> recent;  // newest first, at most RecentImageCount
  std::vector<GameSettings> games;
};

extern UserSettings userSettings;
// The keyboard as joystick of the running game's own settings (0 or 1), or
// -1: the user's setting holds. A game's choice is for its runs only.
extern int gameKeyboardJoystick;
inline bool KeyboardJoystickOn() {
  return gameKeyboardJoystick >= 0 ? gameKeyboardJoystick != 0 : userSettings.keyboardJoystick;
}
// The settings file of this run; empty: none is read or written.
extern std::string settingsFileName;

// The file's place: $XDG_CONFIG_HOME/vexa/settings.txt, else
// ~/.config/vexa/settings.txt; on the handheld beside the program (unless
// XDG_CONFIG_HOME is set).
std::string DefaultSettingsFileName();

// Reads `fileName` into userSettings and the machine options of `config`.
// A missing file gives the defaults silently; a damaged one (unknown keys,
// bad values, a binary file, a folder, no permission) prints one message,
// naming the first bad line, and keeps every good line. Returns the number
// of bad lines.
int LoadSettings(const std::string& fileName, MachineConfig& config);
// Writes userSettings and the machine options of `config` to `fileName`
// through a temporary file renamed into place; false when it failed.
bool SaveSettings(const std::string& fileName, const MachineConfig& config);
// The configuration the run started with (after the command line).
extern MachineConfig runStartConfig;
// Saves the settings file of this run (settingsFileName): the file's own
// machine options (commandLineBase) with those the user changed since the
// start (machineConfig against runStartConfig) over them, so that the
// command line's options stay for their run only.
bool SaveUserSettings();
// The text SaveSettings writes.
std::string SettingsText(const MachineConfig& config);

// Puts an image first in the recent list (absolute name), at most ten.
void RememberRecentImage(const std::string& fileName);
// The per-game settings of an image, or null.
GameSettings* FindGameSettings(const std::string& sha1);
// Stores (replacing) one game's settings.
void StoreGameSettings(const GameSettings& game);
// The SHA-1 of a file's bytes as 40 hexadecimal digits; empty when it cannot be read.
std::string FileSha1(const std::string& fileName);
// Applies an image's stored settings to `config` (and sets
// gameKeyboardJoystick, -1 for an image without settings); true when there
// were any.
bool ApplyGameSettings(const std::string& fileName, MachineConfig& config);
