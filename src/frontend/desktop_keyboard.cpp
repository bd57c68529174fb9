#include "frontend/desktop_keyboard.h"

#include <cstring>

#include "machine/user_input.h"

namespace {

// The international MSX keyboard. SDL names the letter, digit, punctuation
// and space keys by the character each types without Shift, and those sit
// where the shared character table puts that character (see KeyMap). The
// other keys are listed here; the MSX-only keys take the PC keys around
// them: GRAPH and CODE the two Alt keys, STOP on End and Pause, SELECT on
// Page Up, the dead key on Page Down and the ISO key beside left Shift.
// clang-format off
constexpr DesktopMsxKey OtherDesktopKeys[] = {
    {SDLK_PAGEDOWN, {2, 5}}, {SDLK_LESS, {2, 5}},
    {SDLK_LSHIFT, MsxKey::Shift}, {SDLK_RSHIFT, MsxKey::Shift}, {SDLK_LCTRL, MsxKey::Ctrl}, {SDLK_RCTRL, MsxKey::Ctrl},
    {SDLK_LALT, MsxKey::Graph}, {SDLK_CAPSLOCK, MsxKey::Caps}, {SDLK_RALT, MsxKey::Code}, {SDLK_MODE, MsxKey::Code},
    {SDLK_F1, MsxKey::F1}, {SDLK_F2, MsxKey::F2}, {SDLK_F3, MsxKey::F3},
    {SDLK_F4, MsxKey::F4}, {SDLK_F5, MsxKey::F5}, {SDLK_ESCAPE, MsxKey::Esc}, {SDLK_TAB, MsxKey::Tab},
    {SDLK_END, MsxKey::Stop}, {SDLK_PAUSE, MsxKey::Stop}, {SDLK_BACKSPACE, MsxKey::Backspace}, {SDLK_PAGEUP, MsxKey::Select},
    {SDLK_RETURN, MsxKey::Return}, {SDLK_KP_ENTER, MsxKey::Return},
    {SDLK_HOME, MsxKey::Home}, {SDLK_INSERT, MsxKey::Insert}, {SDLK_DELETE, MsxKey::Delete},
    {SDLK_LEFT, MsxKey::Left}, {SDLK_UP, MsxKey::Up}, {SDLK_DOWN, MsxKey::Down}, {SDLK_RIGHT, MsxKey::Right},
    {SDLK_KP_MULTIPLY, {9, 0}}, {SDLK_KP_PLUS, {9, 1}}, {SDLK_KP_DIVIDE, {9, 2}}, {SDLK_KP0, {9, 3}},
    {SDLK_KP1, {9, 4}}, {SDLK_KP2, {9, 5}}, {SDLK_KP3, {9, 6}}, {SDLK_KP4, {9, 7}},
    {SDLK_KP5, {10, 0}}, {SDLK_KP6, {10, 1}}, {SDLK_KP7, {10, 2}}, {SDLK_KP8, {10, 3}},
    {SDLK_KP9, {10, 4}}, {SDLK_KP_MINUS, {10, 5}}, {SDLK_KP_EQUALS, {10, 6}}, {SDLK_KP_PERIOD, {10, 7}},
};

// Shift: 0 without host Shift, 1 with it, 2 either way.
struct EmulatorKey {
  SDLKey key;
  uint8_t shift;
  EmulatorAction action;
};
constexpr EmulatorKey EmulatorKeys[] = {
    {SDLK_F6, 2, ActionPause},
    {SDLK_F7, 0, ActionSaveState},   {SDLK_F7, 1, ActionPreviousSlot},
    {SDLK_F8, 0, ActionLoadState},   {SDLK_F8, 1, ActionNextSlot},
    {SDLK_F9, 0, ActionNextDiskA},   {SDLK_F9, 1, ActionNextDiskB},
    {SDLK_F10, 0, ActionQuit},       {SDLK_F10, 1, ActionReset},
    {SDLK_F11, 2, ActionFullScreen},
    {SDLK_F12, 2, ActionScreenshot},
    {SDLK_MENU, 2, ActionMenu},
    {SDLK_SCROLLOCK, 2, ActionFastForward},
};
// clang-format on

constexpr int MsxRows = 11;
uint8_t heldCount[MsxRows][8];  // host keys holding each MSX key
bool hostKeyDown[SDLK_LAST];
uint8_t pollsHeld[SDLK_LAST];  // polls since the press, up to MinimumKeyPolls
bool releaseHeldBack[SDLK_LAST];

void ReleaseMsxKey(const MsxKeyPosition& msx) {
  uint8_t& count = heldCount[msx.row][msx.bit];
  if (count > 0 && --count == 0) hostKeyboard[msx.row] |= static_cast<uint8_t>(1u << msx.bit);
}

// True while a key pressed less than MinimumKeyPolls polls ago is down. A
// release waits for such keys, so that the MSX sees the keys in the host's
// order: a Shift let go in the same poll as a quick letter still shifts it.
bool AnyKeyYoung() {
  for (int key = 0; key < SDLK_LAST; ++key)
    if (hostKeyDown[key] && pollsHeld[key] < MinimumKeyPolls) return true;
  return false;
}

}  // namespace

namespace {

// The MSX key of every host key, built once: the character keys from the
// shared character table, then the others.
struct KeyMap {
  DesktopMsxKey entries[SDLK_LAST];
  bool present[SDLK_LAST];
};

const KeyMap& DesktopKeyMap() {
  static const KeyMap map = [] {
    KeyMap built{};
    for (int character = ' '; character < 0x7F; ++character) {
      MsxCharacterKey typed;
      if (!MsxKeyForCharacter(static_cast<char>(character), typed) || typed.shift) continue;
      built.entries[character] = {static_cast<SDLKey>(character), typed.key};
      built.present[character] = true;
    }
    for (const DesktopMsxKey& entry : OtherDesktopKeys) {
      built.entries[entry.key] = entry;
      built.present[entry.key] = true;
    }
    return built;
  }();
  return map;
}

}  // namespace

const DesktopMsxKey* FindDesktopMsxKey(SDLKey key) {
  if (key < 0 || key >= SDLK_LAST) return nullptr;
  const KeyMap& map = DesktopKeyMap();
  return map.present[key] ? &map.entries[key] : nullptr;
}

EmulatorAction FindEmulatorAction(SDLKey key, bool shift, bool ctrl) {
  // Ctrl+F11 / Ctrl+F12: the volume.
  if (ctrl && key == SDLK_F11) return ActionVolumeDown;
  if (ctrl && key == SDLK_F12) return ActionVolumeUp;
  // Ctrl+F9: the host mouse let go.
  if (ctrl && key == SDLK_F9) return ActionReleaseMouse;
  for (const EmulatorKey& entry : EmulatorKeys)
    if (entry.key == key && (entry.shift == 2 || (entry.shift == 1) == shift)) return entry.action;
  return ActionNone;
}

void DesktopKeyEvent(SDLKey key, bool pressed) {
  if (key <= SDLK_UNKNOWN || key >= SDLK_LAST) return;
  if (pressed && releaseHeldBack[key]) {  // pressed again before its release took effect
    releaseHeldBack[key] = false;
    return;
  }
  if (hostKeyDown[key] == pressed) return;
  const DesktopMsxKey* entry = FindDesktopMsxKey(key);
  if (!entry) return;
  const MsxKeyPosition& msx = entry->msx;
  if (!pressed && (pollsHeld[key] < MinimumKeyPolls || AnyKeyYoung())) {
    releaseHeldBack[key] = true;
    return;
  }
  hostKeyDown[key] = pressed;
  if (pressed) {
    pollsHeld[key] = 0;
    ++heldCount[msx.row][msx.bit];
    hostKeyboard[msx.row] &= static_cast<uint8_t>(~(1u << msx.bit));
  } else {
    ReleaseMsxKey(msx);
  }
}

void BeginDesktopKeyPoll() {
  for (int key = 0; key < SDLK_LAST; ++key)
    if (hostKeyDown[key] && pollsHeld[key] < MinimumKeyPolls) ++pollsHeld[key];
  if (AnyKeyYoung()) return;
  for (int key = 0; key < SDLK_LAST; ++key) {
    if (!hostKeyDown[key]) continue;
    if (releaseHeldBack[key]) {
      releaseHeldBack[key] = false;
      hostKeyDown[key] = false;
      ReleaseMsxKey(FindDesktopMsxKey(static_cast<SDLKey>(key))->msx);
    }
  }
}

void ReleaseDesktopKeys() {
  for (int row = 0; row < MsxRows; ++row)
    for (int bit = 0; bit < 8; ++bit)
      if (heldCount[row][bit]) hostKeyboard[row] |= static_cast<uint8_t>(1u << bit);
  std::memset(heldCount, 0, sizeof heldCount);
  std::memset(hostKeyDown, 0, sizeof hostKeyDown);
  std::memset(pollsHeld, 0, sizeof pollsHeld);
  std::memset(releaseHeldBack, 0, sizeof releaseHeldBack);
}

int MenuButtonOfKey(SDLKey key) {
  switch (key) {
    case SDLK_UP: return ButtonUp;
    case SDLK_DOWN: return ButtonDown;
    case SDLK_LEFT: return ButtonLeft;
    case SDLK_RIGHT: return ButtonRight;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ButtonB;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: return ButtonA;
    case SDLK_PAGEUP: return ButtonL;
    case SDLK_PAGEDOWN: return ButtonR;
    default: return -1;
  }
}

int JoystickButtonOfKey(SDLKey key, char keyA, char keyB) {
  switch (key) {
    case SDLK_UP: return ButtonUp;
    case SDLK_DOWN: return ButtonDown;
    case SDLK_LEFT: return ButtonLeft;
    case SDLK_RIGHT: return ButtonRight;
    default: break;
  }
  // SDL names the character keys by the character they type.
  if (key == static_cast<SDLKey>(static_cast<unsigned char>(keyA))) return ButtonB;
  if (key == static_cast<SDLKey>(static_cast<unsigned char>(keyB))) return ButtonA;
  return -1;
}
