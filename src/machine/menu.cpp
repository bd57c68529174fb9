#include "machine/menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cartridge/cartridge.h"
#include "cpu/z80.h"
#include "devices/joystick.h"
#include "machine/file_browser.h"
#include "machine/machine.h"
#include "machine/onscreen_keyboard.h"
#include "machine/overlay.h"
#include "machine/screenshot.h"
#include "machine/settings_file.h"
#include "machine/state_actions.h"
#include "machine/state_file.h"
#include "machine/user_input.h"
#include "media/disk.h"
#include "media/tape.h"
#include "sound/sound.h"
#include "support/host.h"
#include "support/log.h"
#include "support/machine_config.h"
#include "support/packed_image.h"
#include "support/png_file.h"
#include "video/renderer.h"

bool menuOpen;
bool restartRequested;
bool fastForwardHeld;
bool fastForwardToggled;
bool browseWhenIdle;
bool machineHoldPending;

namespace {

enum class Page { Main, Browser, States, SlotActions, Options, DiskInserted };

// One line of a page: its label, its value (options), what B does and what
// left / right do (options; null: they page the list).
struct Item {
  std::string label;
  std::string value;
  std::function<void()> pick;
  std::function<void(int)> change;
};

struct Menu {
  Page page = Page::Main;
  int highlight = 0;
  int top = 0;         // first item shown
  unsigned ticks = 0;  // shown frames, for the scrolling of long names
  std::string status;  // a line at the foot: what the last pick did
  // Browser.
  std::string folder;
  std::string zip;  // listing a ZIP's images when not empty
  std::vector<BrowserEntry> entries;
  int firstEntryItem = 0;  // items before the entries
  int cartridgeSlot = 0;   // 0 A, 1 B: where a picked cartridge goes
  // States.
  int slot = 0;
  unsigned shown = 0;               // pages shown: a pick that shows another page leaves it alone
  std::vector<uint16_t> thumbnail;  // ThumbnailWidth x ThumbnailHeight, or empty
  int thumbnailSlot = -1;
  bool frameAdvance = false;  // the menu opens again at the next poll
  std::vector<Item> items;
};

Menu menu;

constexpr int ListTop = 20;
constexpr int RowPitch = 10;
constexpr int VisibleRows = 19;
constexpr int ThumbnailWidth = 160, ThumbnailHeight = 120;

// Storage for the file names the menu hands to the configuration, which
// keeps plain pointers: one string for each place a name goes, replaced
// together with the pointer to it.
enum NamePlace { CartridgeAName, CartridgeBName, DiskName, TapeName, NamePlaces };
std::string pickedNames[NamePlaces];

const char* KeepName(NamePlace place, const std::string& name) {
  pickedNames[place] = name;
  return pickedNames[place].c_str();
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

void Build();
void Scroll();

void Show(Page page, int highlight = 0) {
  menu.page = page;
  menu.highlight = highlight;
  menu.top = 0;
  ++menu.shown;
  Build();
  Scroll();
}

// Starts the machine again with the configuration as it now stands.
void Restart() {
  restartRequested = true;
  quitRequested = 1;
  CloseMenu();
}

// ---------------------------------------------------------------- browser

void PickImage(ImageKind kind, const std::string& shown, const std::string& archive, const std::string& member);

void ChangeFolder(const std::string& folder) {
  std::string error;
  std::vector<BrowserEntry> entries;
  if (!ListFolder(folder, entries, &error)) {
    menu.status = "Cannot open the folder: " + error;
    Log(LogChannel::Program, LogLevel::Error, "vexa: %s\n", menu.status.c_str());
    return;
  }
  menu.folder = AbsoluteFolder(folder);
  menu.zip.clear();
  menu.entries = std::move(entries);
  Show(Page::Browser);
  // The first entry of the folder, past its parent when there is one more.
  const bool parent = !menu.entries.empty() && menu.entries[0].type == BrowserEntry::Parent;
  menu.highlight = menu.firstEntryItem + (parent && menu.entries.size() > 1 ? 1 : 0);
  Scroll();
}

void OpenZip(const std::string& zip) {
  std::string error;
  std::vector<BrowserEntry> entries;
  if (!ListZip(zip, entries, &error)) {
    menu.status = "Not a usable ZIP: " + error;
    Log(LogChannel::Program, LogLevel::Error, "vexa: %s\n", menu.status.c_str());
    return;
  }
  if (entries.size() == 1) {
    menu.status = "The ZIP holds no usable image";
    Log(LogChannel::Program, LogLevel::Error, "vexa: %s: %s\n", zip.c_str(), menu.status.c_str());
    return;
  }
  // One image: it is picked at once.
  if (entries.size() == 2) {
    PickImage(entries[1].kind, entries[1].name, zip, entries[1].member);
    return;
  }
  menu.zip = zip;
  menu.entries = std::move(entries);
  Show(Page::Browser);
  menu.highlight = menu.firstEntryItem + 1;  // the first image, past the way back
  Scroll();
}

// Checks a cartridge image before the machine is restarted with it: the
// "AB" header in one of the places a cartridge has it.
bool LooksLikeCartridge(const std::string& file, std::string& reason) {
  FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) {
    reason = std::strerror(errno);
    return false;
  }
  long size = std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream) : -1;
  bool found = false;
  for (long at : {0L, 0x4000L, size - 16384}) {
    unsigned char header[2];
    if (at < 0 || std::fseek(stream, at, SEEK_SET) != 0 || std::fread(header, 1, 2, stream) != 2) continue;
    if (header[0] == 'A' && header[1] == 'B') found = true;
  }
  std::fclose(stream);
  if (size <= 0 || size % 8192 != 0 || !found) {
    reason = "not a cartridge image";
    return false;
  }
  return true;
}

bool LooksLikeDisk(const std::string& file, std::string& reason) {
  struct stat info;
  if (stat(file.c_str(), &info) != 0 || info.st_size < 512 || info.st_size % 512 != 0) {
    reason = "not a disk image (not whole 512-byte sectors)";
    return false;
  }
  return true;
}

void InsertTape(const char* name) {
  TapeStopSearch();
  if (tapeStream) std::fclose(tapeStream);
  tapeStream = std::fopen(name, IsUnpackedCopy(name) ? "rb" : "r+b");
  if (!tapeStream) tapeStream = std::fopen(name, "rb");
  machineConfig.tapeFileName = name;
}

// Picks an image: `file` is the plain file, `shown` its name as the user knows it.
void PickImage(ImageKind kind, const std::string& shown, const std::string& archive, const std::string& member) {
  std::string error;
  const std::string file = UnpackedImage(archive, member, kind, &error);
  if (file.empty()) {
    menu.status = "Cannot read " + shown + ": " + error;
    Log(LogChannel::Program, LogLevel::Error, "vexa: %s\n", menu.status.c_str());
    return;
  }
  std::string reason;
  switch (kind) {
    case ImageKind::Cartridge: {
      if (!LooksLikeCartridge(file, reason)) break;
      const char* name = KeepName(menu.cartridgeSlot == 0 ? CartridgeAName : CartridgeBName, file);
      if (menu.cartridgeSlot == 0)
        machineConfig.cartridgeAFileName = name;
      else
        machineConfig.cartridgeBFileName = name;
      (menu.cartridgeSlot == 0 ? machineConfig.mapperTypeA : machineConfig.mapperTypeB) = 7;
      // The state slots follow the new cartridge.
      machineConfig.stateFileName = nullptr;
      ApplyGameSettings(file, machineConfig);
      RememberRecentImage(archive);
      userSettings.lastFolder = menu.folder;
      SaveUserSettings();
      Restart();
      return;
    }
    case ImageKind::Disk: {
      if (!LooksLikeDisk(file, reason)) break;
      const char* name = KeepName(DiskName, file);
      machineConfig.diskListA[0] = name;
      machineConfig.diskListA[1] = nullptr;
      machineConfig.diskAFileName = name;
      currentDisk[0] = 0;
      if (!ChangeDisk(0, name)) {
        reason = std::strerror(errno);
        break;
      }
      RememberRecentImage(archive);
      userSettings.lastFolder = menu.folder;
      SaveUserSettings();
      Log(LogChannel::Media, LogLevel::Info, "\n Disk A: %s \n\n", shown.c_str());
      menu.status = "Disk A: " + shown;
      Show(Page::DiskInserted);
      return;
    }
    case ImageKind::Tape: {
      InsertTape(KeepName(TapeName, file));
      if (!tapeStream) {
        reason = std::strerror(errno);
        break;
      }
      RememberRecentImage(archive);
      userSettings.lastFolder = menu.folder;
      SaveUserSettings();
      Log(LogChannel::Media, LogLevel::Info, "Using %s as a tape\n", shown.c_str());
      menu.status = "Tape: " + shown;
      return;
    }
    case ImageKind::State: {
      RequestStateAction(StateAction::Load, file.c_str(), [](StateAction, const char* name, bool ok) {
        if (ok)
          Log(LogChannel::State, LogLevel::Info, "Loading state from %s...OK\n", name);
        else
          Log(LogChannel::State, LogLevel::Info, "Loading state from %s...FAILED: %s\n", name, StateRefusal());
        SetMessage(ok ? "\n State loaded \n\n" : "\n State NOT loaded \n\n");  // the line above logged it
      });
      RememberRecentImage(archive);
      SaveUserSettings();
      CloseMenu();
      return;
    }
    default: reason = "not an image Vexa can use"; break;
  }
  menu.status = shown + ": " + reason;
  Log(LogChannel::Program, LogLevel::Error, "vexa: %s\n", menu.status.c_str());
}

void PickEntry(const BrowserEntry& entry) {
  switch (entry.type) {
    case BrowserEntry::Parent:
    case BrowserEntry::Folder: ChangeFolder(entry.path); break;
    case BrowserEntry::Zip: OpenZip(entry.path); break;
    case BrowserEntry::Image: PickImage(entry.kind, entry.name, entry.path, {}); break;
    case BrowserEntry::Member: PickImage(entry.kind, entry.name, entry.path, entry.member); break;
  }
}

void BuildBrowser() {
  std::vector<Item>& items = menu.items;
  items.push_back({"Cartridges go to slot", menu.cartridgeSlot ? "B" : "A", [] { menu.cartridgeSlot ^= 1; },
                   [](int) { menu.cartridgeSlot ^= 1; }});
  if (menu.zip.empty()) {
    if (const char* home = std::getenv("HOME"); home && *home)
      items.push_back({"~ Home folder", {}, [home = std::string(home)] { ChangeFolder(home); }, nullptr});
    if (!userSettings.lastFolder.empty() && userSettings.lastFolder != menu.folder)
      items.push_back({"> Last used folder", {}, [] { ChangeFolder(userSettings.lastFolder); }, nullptr});
    for (const std::string& recent : userSettings.recent) {
      const size_t slash = recent.rfind('/');
      const std::string name = slash == std::string::npos ? recent : recent.substr(slash + 1);
      items.push_back({"* " + name,
                       {},
                       [recent, name] {
                         if (IsZipName(recent))
                           OpenZip(recent);
                         else
                           PickImage(ImageKindOfName(recent), name, recent, {});
                       },
                       nullptr});
    }
  }
  menu.firstEntryItem = static_cast<int>(items.size());
  for (const BrowserEntry& entry : menu.entries)
    items.push_back({entry.name, {}, [entry] { PickEntry(entry); }, nullptr});
}

// ---------------------------------------------------------------- states

std::string SlotFile(int slot) {
  char name[1024];
  StateSlotFileName(slot, name, sizeof name);
  return name;
}

// "2026-06-01 12:00:05" when the slot's file was saved, empty for an empty slot.
std::string SlotTime(int slot) {
  struct stat info;
  if (stat(SlotFile(slot).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  tm local;
  const time_t when = info.st_mtime;
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void LoadThumbnail(int slot) {
  menu.thumbnailSlot = slot;
  menu.thumbnail.clear();
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  if (SlotTime(slot).empty()) return;
  if (!ReadPngRgb(StateThumbnailName(SlotFile(slot).c_str()).c_str(), rgb, width, height, nullptr)) return;
  if (width != ThumbnailWidth || height != ThumbnailHeight) return;
  menu.thumbnail.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < menu.thumbnail.size(); ++i)
    menu.thumbnail[i] = host->mapRgb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
}

void BuildStates() {
  for (int slot = 0; slot < StateSlotCount; ++slot) {
    const std::string when = SlotTime(slot);
    char label[16];
    std::snprintf(label, sizeof label, "Slot %d", slot);
    menu.items.push_back({label, when.empty() ? "empty" : when.substr(5, 11),
                          [slot] {
                            menu.slot = slot;
                            Show(Page::SlotActions);
                          },
                          nullptr});
  }
}

void BuildSlotActions() {
  const int slot = menu.slot;
  const bool saved = !SlotTime(slot).empty();
  menu.items.push_back({"Save here",
                        {},
                        [slot] {
                          stateSlot = slot;
                          SaveStateToSlot();
                          CloseMenu();
                        },
                        nullptr});
  if (saved) {
    menu.items.push_back({"Load",
                          {},
                          [slot] {
                            stateSlot = slot;
                            LoadStateFromSlot();
                            CloseMenu();
                          },
                          nullptr});
    menu.items.push_back({"Delete",
                          {},
                          [slot] {
                            const std::string file = SlotFile(slot);
                            unlink(file.c_str());
                            unlink(StateThumbnailName(file.c_str()).c_str());
                            menu.thumbnailSlot = -1;
                            menu.status = "Slot deleted";
                            Show(Page::States, slot);
                          },
                          nullptr});
  }
  menu.items.push_back({"Back", {}, [slot] { Show(Page::States, slot); }, nullptr});
}

// ---------------------------------------------------------------- options

template <typename T>
void Cycle(T& value, int step, int low, int high) {
  int next = static_cast<int>(value) + step;
  if (next < low) next = high;
  if (next > high) next = low;
  value = static_cast<T>(next);
}

const char* ButtonName(int button) {
  static constexpr const char* Names[] = {"UP",       "UP-LEFT", "LEFT",   "DOWN-LEFT", "DOWN", "DOWN-RIGHT", "RIGHT",
                                          "UP-RIGHT", "START",   "SELECT", "L",         "R",    "A",          "B",
                                          "Y",        "X",       "VOL+",   "VOL-",      "CLICK"};
  return button >= 0 && button <= 18 ? Names[button] : "?";
}

std::string KeyName(char key) { return key == ' ' ? "SPACE" : std::string(1, static_cast<char>(std::toupper(key))); }

void CycleKey(char& key, int step) {
  static constexpr char Keys[] = " abcdefghijklmnopqrstuvwxyz0123456789";
  const int count = static_cast<int>(sizeof Keys - 1);
  const char* at = std::strchr(Keys, key);
  int index = at ? static_cast<int>(at - Keys) : 0;
  index = ((index + step) % count + count) % count;
  key = Keys[index];
}

std::string RamText() {
  char text[16];
  std::snprintf(text, sizeof text, "%d KB", machineConfig.ramPages * 16);
  return text;
}

std::string Number(int value) { return std::to_string(value); }

// An option: B and right step forwards, left backwards; the settings are
// saved after every change.
void AddOption(const std::string& label, const std::string& value, std::function<void(int)> change) {
  auto changeAndSave = [change](int step) {
    change(step);
    SaveUserSettings();
  };
  menu.items.push_back({label, value, [changeAndSave] { changeAndSave(1); }, changeAndSave});
}

void SaveGameSettings() {
  const char* cartridge = machineConfig.cartridgeAFileName;
  const std::string sha1 = cartridge ? FileSha1(cartridge) : std::string();
  if (sha1.empty()) {
    menu.status = "No cartridge in slot A to save settings for";
    return;
  }
  GameSettings game;
  game.sha1 = sha1;
  game.model = machineConfig.model;
  game.mapper = machineConfig.mapperTypeA;
  game.msxMusic = machineConfig.msxMusicEnabled;
  game.msxAudio = machineConfig.msxAudioEnabled;
  game.keyboardJoystick = KeyboardJoystickOn();
  StoreGameSettings(game);
  SaveUserSettings();
  menu.status = "Settings saved for this game";
}

void BuildOptions() {
  MachineConfig& config = machineConfig;
  UserSettings& user = userSettings;
  AddOption("Machine (restart)", ModelName(config.model), [](int step) { Cycle(machineConfig.model, step, 0, 2); });
  AddOption("RAM (restart)", RamText(), [](int step) {
    int pages = machineConfig.ramPages;
    pages = step > 0 ? pages * 2 : pages / 2;
    const int minimum = machineConfig.model == ModelMsx ? 4 : 8;
    if (pages > 256) pages = minimum;
    if (pages < minimum) pages = 256;
    machineConfig.ramPages = pages;
  });
  AddOption("MSX-MUSIC (restart)", OnOff(config.msxMusicEnabled),
            [](int) { machineConfig.msxMusicEnabled = !machineConfig.msxMusicEnabled; });
  AddOption("MSX-AUDIO (restart)", OnOff(config.msxAudioEnabled),
            [](int) { machineConfig.msxAudioEnabled = !machineConfig.msxAudioEnabled; });
  // The guessed type of the cartridge in slot A, once one is there.
  AddOption("Mapper A (restart)", cartridgeRom[0] ? MapperTypeName(config.mapperTypeA) : "none",
            [](int step) { Cycle(machineConfig.mapperTypeA, step, 0, 7); });
  AddOption("Frame skip", Number(config.framesPerUpdate - 1),
            [](int step) { Cycle(machineConfig.framesPerUpdate, step, 1, 6); });
  AddOption("Volume", Number(user.volume), [](int step) {
    userSettings.volume += step * 10;
    if (userSettings.volume > 100) userSettings.volume = 100;
    if (userSettings.volume < 0) userSettings.volume = 0;
    ApplyVolume();
  });
  AddOption("Mute", OnOff(user.mute), [](int) {
    userSettings.mute = !userSettings.mute;
    ApplyVolume();
  });
  AddOption("Stereo (restart)", OnOff(config.stereoEnabled),
            [](int) { machineConfig.stereoEnabled = !machineConfig.stereoEnabled; });
  AddOption("Display filter", Number(config.filterMode), [](int step) { Cycle(machineConfig.filterMode, step, 0, 5); });
  AddOption("Scale (next start)", config.windowScale ? Number(config.windowScale) : "auto",
            [](int step) { Cycle(machineConfig.windowScale, step, 0, 4); });
  AddOption("Full screen", OnOff(config.fullScreen), [](int) { machineConfig.fullScreen = !machineConfig.fullScreen; });
  AddOption("Autofire", OnOff(config.autoFire), [](int) { machineConfig.autoFire = !machineConfig.autoFire; });
  // Changed here, it is the user's setting again, whatever the game's was.
  AddOption("Keyboard as joystick", OnOff(KeyboardJoystickOn()), [](int) {
    userSettings.keyboardJoystick = !KeyboardJoystickOn();
    gameKeyboardJoystick = -1;
  });
  AddOption("  Trigger A key", KeyName(user.joystickKeyA), [](int step) { CycleKey(userSettings.joystickKeyA, step); });
  AddOption("  Trigger B key", KeyName(user.joystickKeyB), [](int step) { CycleKey(userSettings.joystickKeyB, step); });
  struct Role {
    const char* label;
    int UserSettings::*button;
    bool pad;
  };
  static constexpr Role Roles[] = {
      {"Button: trigger A", &UserSettings::buttonTriggerA, false},
      {"Button: trigger B", &UserSettings::buttonTriggerB, false},
      {"Button: keyboard", &UserSettings::buttonKeyboard, false},
      {"Button: menu", &UserSettings::buttonMenu, false},
      {"Pad button: trigger A", &UserSettings::padTriggerA, true},
      {"Pad button: trigger B", &UserSettings::padTriggerB, true},
      {"Pad button: keyboard", &UserSettings::padKeyboard, true},
      {"Pad button: menu", &UserSettings::padMenu, true},
  };
  for (const Role& role : Roles) {
    const int value = user.*role.button;
    AddOption(role.label, role.pad ? Number(value) : ButtonName(value), [role](int step) {
      Cycle(userSettings.*role.button, step, 0, role.pad ? 15 : 18);
      ApplyButtonMap();
    });
  }
  menu.items.push_back({"Save settings for this game", {}, SaveGameSettings, nullptr});
  menu.items.push_back({"Restart with these options", {}, Restart, nullptr});
}

// ---------------------------------------------------------------- main page

void Eject(int what) {
  switch (what) {
    case 0:
    case 1:
      (what == 0 ? machineConfig.cartridgeAFileName : machineConfig.cartridgeBFileName) = nullptr;
      Restart();
      return;
    case 2:
    case 3:
      ChangeDisk(what - 2, nullptr);
      menu.status = what == 2 ? "Drive A is empty" : "Drive B is empty";
      return;
    default:
      TapeStopSearch();
      if (tapeStream) std::fclose(tapeStream);
      tapeStream = nullptr;
      menu.status = "No tape";
      return;
  }
}

void TakeScreenshot() {
  const std::string name = NextScreenshotName(machineConfig.stateFileName);
  std::string error = "every name of the series is taken";
  if (!name.empty() && WritePng565(name.c_str(), frameBuffer, screenWidth, screenHeight, &error)) {
    Log(LogChannel::Host, LogLevel::Info, "Screenshot saved as %s\n", name.c_str());
    menu.status = "Screenshot saved";
  } else {
    Log(LogChannel::Host, LogLevel::Error, "vexa: cannot write the screenshot '%s': %s\n", name.c_str(), error.c_str());
    menu.status = "Screenshot NOT saved";
  }
}

void BuildMain() {
  std::vector<Item>& items = menu.items;
  items.push_back({"Resume", {}, CloseMenu, nullptr});
  items.push_back({"Open a file", {}, [] { ChangeFolder(menu.folder.empty() ? "." : menu.folder); }, nullptr});
  items.push_back({"States", {}, [] { Show(Page::States, stateSlot); }, nullptr});
  items.push_back({"Options", {}, [] { Show(Page::Options); }, nullptr});
  items.push_back({"Reset",
                   {},
                   [] {
                     MachineReset(true);
                     CloseMenu();
                   },
                   nullptr});
  if (cartridgeRom[0]) items.push_back({"Eject cartridge A", {}, [] { Eject(0); }, nullptr});
  if (cartridgeRom[1]) items.push_back({"Eject cartridge B", {}, [] { Eject(1); }, nullptr});
  if (DiskPresent(0)) items.push_back({"Eject disk A", {}, [] { Eject(2); }, nullptr});
  if (DiskPresent(1)) items.push_back({"Eject disk B", {}, [] { Eject(3); }, nullptr});
  if (tapeStream) items.push_back({"Eject tape", {}, [] { Eject(4); }, nullptr});
  if (machineConfig.diskListA[0] && machineConfig.diskListA[1])
    items.push_back({"Next disk in drive A",
                     {},
                     [] {
                       NextDisk(0);
                       CloseMenu();
                     },
                     nullptr});
  items.push_back({"Screenshot", {}, TakeScreenshot, nullptr});
  items.push_back({"Fast-forward", OnOff(fastForwardToggled),
                   [] {
                     fastForwardToggled = !fastForwardToggled;
                     CloseMenu();
                   },
                   nullptr});
  items.push_back({"Advance one frame",
                   {},
                   [] {
                     menu.frameAdvance = true;
                     CloseMenu();
                   },
                   nullptr});
  items.push_back({"Quit",
                   {},
                   [] {
                     quitRequested = 1;
                     CloseMenu();
                   },
                   nullptr});
}

void BuildDiskInserted() {
  menu.items.push_back({"Go on", {}, CloseMenu, nullptr});
  menu.items.push_back({"Reset and boot it",
                        {},
                        [] {
                          MachineReset(true);
                          CloseMenu();
                        },
                        nullptr});
}

const char* PageTitle() {
  switch (menu.page) {
    case Page::Main: return "Vexa";
    case Page::Browser: return menu.zip.empty() ? "Open a file" : "Open from the ZIP";
    case Page::States: return "States";
    case Page::SlotActions: return "State slot";
    case Page::Options: return "Options";
    case Page::DiskInserted: return "Disk inserted in drive A";
  }
  return "";
}

void Build() {
  menu.items.clear();
  switch (menu.page) {
    case Page::Main: BuildMain(); break;
    case Page::Browser: BuildBrowser(); break;
    case Page::States: BuildStates(); break;
    case Page::SlotActions: BuildSlotActions(); break;
    case Page::Options: BuildOptions(); break;
    case Page::DiskInserted: BuildDiskInserted(); break;
  }
  const int count = static_cast<int>(menu.items.size());
  if (menu.highlight >= count) menu.highlight = count - 1;
  if (menu.highlight < 0) menu.highlight = 0;
}

// Keeps the highlight on screen.
void Scroll() {
  if (menu.highlight < menu.top) menu.top = menu.highlight;
  if (menu.highlight >= menu.top + VisibleRows) menu.top = menu.highlight - VisibleRows + 1;
}

void Move(int step) {
  const int count = static_cast<int>(menu.items.size());
  if (count == 0) return;
  menu.highlight = ((menu.highlight + step) % count + count) % count;
  Scroll();
}

void PageBy(int step) {
  const int count = static_cast<int>(menu.items.size());
  int next = menu.highlight + step * VisibleRows;
  if (next < 0) next = 0;
  if (next >= count) next = count - 1;
  menu.highlight = next;
  Scroll();
}

void Back() {
  menu.status.clear();
  switch (menu.page) {
    case Page::Main: CloseMenu(); break;
    case Page::Browser:
      if (!menu.zip.empty())
        ChangeFolder(FolderOfFile(menu.zip));
      else
        Show(Page::Main, 1);
      break;
    case Page::SlotActions: Show(Page::States, menu.slot); break;
    case Page::States: Show(Page::Main, 2); break;
    case Page::Options: Show(Page::Main, 3); break;
    case Page::DiskInserted: CloseMenu(); break;
  }
}

void Pick() {
  if (menu.items.empty()) return;
  const unsigned shown = menu.shown;
  std::function<void()> pick = menu.items[menu.highlight].pick;  // the pick may rebuild the items
  if (!pick) return;
  pick();
  // The same page again: its values may have changed.
  if (menuOpen && menu.shown == shown) Build();
  Scroll();
}

void Change(int step) {
  if (menu.items.empty()) return;
  Item& item = menu.items[menu.highlight];
  if (!item.change) {
    PageBy(step);
    return;
  }
  const int highlight = menu.highlight;
  std::function<void(int)> change = item.change;
  change(step);
  Build();
  menu.highlight = highlight;
}

// The next entry whose first letter differs from the highlighted one's.
void NextLetterGroup() {
  const int count = static_cast<int>(menu.items.size());
  if (count == 0) return;
  const char first = menu.items[menu.highlight].label.empty() ? 0 : menu.items[menu.highlight].label[0];
  for (int step = 1; step < count; ++step) {
    const int i = (menu.highlight + step) % count;
    const std::string& label = menu.items[i].label;
    if (!label.empty() &&
        std::tolower(static_cast<unsigned char>(label[0])) != std::tolower(static_cast<unsigned char>(first))) {
      menu.highlight = i;
      break;
    }
  }
  Scroll();
}

// ---------------------------------------------------------------- drawing

// Text cut to `columns` characters.
void Text(uint8_t* pixels, int pitch, int left, int top, std::string_view text, uint16_t colour, int columns) {
  OverlayText(pixels, pitch, left, top, text.substr(0, static_cast<size_t>(columns)), colour);
}

// A long name scrolls while it is highlighted: it waits, runs to its end,
// waits again and starts over.
std::string Visible(const std::string& text, int columns, bool highlighted) {
  const int length = static_cast<int>(text.size());
  if (length <= columns) return text;
  if (!highlighted) return text.substr(0, static_cast<size_t>(columns - 1)) + "~";
  const int span = length - columns;
  const int phase = static_cast<int>(menu.ticks / 4 % static_cast<unsigned>(span + 16));
  const int offset = phase < 8 ? 0 : phase - 8 > span ? span : phase - 8;
  return text.substr(static_cast<size_t>(offset), static_cast<size_t>(columns));
}

}  // namespace

void ResetMenu() {
  const int slot = menu.cartridgeSlot;
  menu = Menu{};
  menu.cartridgeSlot = slot;
  menuOpen = false;
  machineHoldPending = false;
  fastForwardHeld = fastForwardToggled = false;
}

void OpenMenu() {
  if (onScreenKeyboard.open) ToggleOnScreenKeyboard();
  menuOpen = true;
  machineHoldPending = true;
  // Nothing stays held on the joystick port while the menu has the buttons.
  joystickState &= static_cast<uint8_t>(~0x3F);
  fastForwardHeld = false;
  menu.status.clear();
  menu.thumbnailSlot = -1;
  Show(Page::Main);
}

void OpenFileBrowser() {
  OpenMenu();
  ChangeFolder(menu.folder.empty() ? "." : menu.folder);
}

void CloseMenu() {
  menuOpen = false;
  menu.page = Page::Main;
  // The machine goes on holding for one frame more on a frame advance.
  machineHoldPending = false;
}

void OpenBrowserIfIdle() {
  if (!browseWhenIdle) return;
  if (cartridgeRom[0] || cartridgeRom[1] || DiskPresent(0) || DiskPresent(1) || tapeStream) return;
  OpenFileBrowser();
}

void MenuPoll() {
  if (!menu.frameAdvance) return;
  menu.frameAdvance = false;
  OpenMenu();
  menu.status = "Advanced one frame";
  Show(Page::Main, 9);
  for (size_t i = 0; i < menu.items.size(); ++i)
    if (menu.items[i].label == "Advance one frame") menu.highlight = static_cast<int>(i);
}

void MenuButton(int button, bool pressed) {
  if (!pressed) return;
  switch (button) {
    case ButtonUp: Move(-1); break;
    case ButtonDown: Move(1); break;
    case ButtonLeft: Change(-1); break;
    case ButtonRight: Change(1); break;
    case ButtonL: PageBy(-1); break;
    case ButtonR: PageBy(1); break;
    case ButtonY: NextLetterGroup(); break;
    case ButtonVolumeUp: ChangeVolume(10); break;
    case ButtonVolumeDown: ChangeVolume(-10); break;
    case ButtonB: Pick(); break;
    case ButtonA: Back(); break;
    case ButtonStart: CloseMenu(); break;
    default: break;
  }
}

void MenuLetter(char letter) {
  if (menu.page != Page::Browser || menu.entries.empty()) return;
  const int first = menu.firstEntryItem;
  const int from = menu.highlight >= first ? menu.highlight - first : static_cast<int>(menu.entries.size()) - 1;
  const int next = NextEntryWithLetter(menu.entries, from, letter);
  menu.highlight = first + next;
  Scroll();
}

void DrawMenu(uint8_t* pixels, int pitch) {
  if (!menuOpen || screenWidth < 320 || screenHeight < 240) return;
  ++menu.ticks;
  // Opaque, so that the highlight shows the same over every screen mode.
  const uint16_t panel = host->mapRgb(0, 0, 96);
  const uint16_t title = host->mapRgb(255, 255, 0);
  const uint16_t text = host->mapRgb(255, 255, 255);
  const uint16_t value = host->mapRgb(128, 224, 255);
  const uint16_t bar = host->mapRgb(255, 255, 255);
  const uint16_t barText = host->mapRgb(0, 0, 0);
  const uint16_t foot = host->mapRgb(160, 160, 160);
  OverlayFill(pixels, pitch, 0, 0, 320, 240, panel);
  std::string heading = PageTitle();
  if (menu.page == Page::Browser) {
    std::string where = menu.zip.empty() ? menu.folder : menu.zip;
    // Under the home folder: "~/..."
    const char* home = std::getenv("HOME");
    const size_t homeLength = home ? std::strlen(home) : 0;
    if (homeLength > 1 && where.compare(0, homeLength, home) == 0 &&
        (where.size() == homeLength || where[homeLength] == '/'))
      where = "~" + where.substr(homeLength);
    heading = where.size() > 38 ? "~" + where.substr(where.size() - 37) : where;
  }
  Text(pixels, pitch, 8, 4, heading, title, 38);
  OverlayFill(pixels, pitch, 0, 14, 320, 1, title);

  const bool states = menu.page == Page::States;
  const int columns = states ? 18 : 38;
  const int count = static_cast<int>(menu.items.size());
  for (int row = 0; row < VisibleRows && menu.top + row < count; ++row) {
    const int index = menu.top + row;
    const Item& item = menu.items[index];
    const bool highlighted = index == menu.highlight;
    const int y = ListTop + row * RowPitch;
    if (highlighted) OverlayFill(pixels, pitch, 4, y - 1, columns * 8 + 8, RowPitch, bar);
    const int valueColumns = static_cast<int>(item.value.size());
    const int labelColumns = valueColumns ? columns - valueColumns - 1 : columns;
    Text(pixels, pitch, 8, y, Visible(item.label, labelColumns, highlighted), highlighted ? barText : text,
         labelColumns);
    if (valueColumns)
      Text(pixels, pitch, 8 + (columns - valueColumns) * 8, y, item.value, highlighted ? barText : value, valueColumns);
  }
  if (count > VisibleRows) {
    // A bar at the right edge: where the shown rows lie in the list.
    const int height = VisibleRows * RowPitch;
    const int thumb = height * VisibleRows / count;
    OverlayFill(pixels, pitch, 316, ListTop - 1 + height * menu.top / count, 2, thumb < 4 ? 4 : thumb, foot);
  }
  if (states && count) {
    const int slot = menu.highlight;
    if (menu.thumbnailSlot != slot) LoadThumbnail(slot);
    const int left = 156, top = ListTop + 2;
    OverlayFill(pixels, pitch, left - 1, top - 1, ThumbnailWidth + 2, ThumbnailHeight + 2, foot);
    if (menu.thumbnail.empty()) {
      OverlayFill(pixels, pitch, left, top, ThumbnailWidth, ThumbnailHeight, host->mapRgb(0, 0, 0));
      Text(pixels, pitch, left + 56, top + 56, "empty", foot, 5);
    } else {
      for (int y = 0; y < ThumbnailHeight; ++y) {
        uint16_t* line = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(top + y) * pitch) + left;
        std::memcpy(line, &menu.thumbnail[static_cast<size_t>(y) * ThumbnailWidth], ThumbnailWidth * 2);
      }
    }
    Text(pixels, pitch, left, top + ThumbnailHeight + 6, SlotTime(slot), value, 19);
  }
  std::string footer = "B pick  A back  START close";
  if (!menu.status.empty())
    footer = menu.status;
  else if (menu.page == Page::Options)
    footer = "B/right next  left back  A done";
  else if (states)
    footer = "Current slot " + std::to_string(stateSlot) + "  B pick  A back";
  Text(pixels, pitch, 8, 226, Visible(footer, 38, true), foot, 38);
}

uint16_t HoldMachineInMenu(uint16_t request) {
  // Everything owed is rendered first, so that the device plays all of it
  // and nothing more while the machine stands still.
  SoundFlush();
  host->pauseAudio(1);
  while (menuOpen && !quitRequested) {
    host->showFrame();
    host->pollInput();
    if (stateRequestCount) {
      SoundFlush();
      request = CarryOutStateRequests(request);
    }
  }
  host->pauseAudio(0);
  machineHoldPending = false;
  if (stateRequestCount) request = CarryOutStateRequests(request);
  return quitRequested ? RequestQuit : request;
}

void ApplyVolume() { soundDeviceVolume = userSettings.mute ? 0 : userSettings.volume; }

void ChangeVolume(int step) {
  int volume = userSettings.volume + step;
  volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  userSettings.volume = volume;
  userSettings.mute = false;
  ApplyVolume();
  SaveUserSettings();
  char text[48];
  std::snprintf(text, sizeof text, "\n Volume %d \n\n", volume);
  Announce(LogChannel::Sound, text);
  if (menuOpen && menu.page == Page::Options) Build();
}

void ToggleMute() {
  userSettings.mute = !userSettings.mute;
  ApplyVolume();
  SaveUserSettings();
  Announce(LogChannel::Sound, userSettings.mute ? "\n Sound off \n\n" : "\n Sound on \n\n");
}
