// The desktop keyboard as the MSX keyboard, and the emulator's own function
// keys, which take no MSX key.
#pragma once
#include <SDL/SDL_keysym.h>

#include <cstdint>

#include "devices/msx_keyboard.h"

// A host key and the MSX key it stands for.
struct DesktopMsxKey {
  SDLKey key;
  MsxKeyPosition msx;
};

// The MSX key of a host key; null when the host key stands for none.
const DesktopMsxKey* FindDesktopMsxKey(SDLKey key);

enum EmulatorAction : uint8_t {
  ActionNone,
  ActionPause,
  ActionSaveState,
  ActionLoadState,
  ActionPreviousSlot,
  ActionNextSlot,
  ActionNextDiskA,
  ActionNextDiskB,
  ActionQuit,
  ActionReset,
  ActionFullScreen,
  ActionScreenshot,
  ActionMenu,
  ActionFastForward,  // while held
  ActionVolumeDown,
  ActionVolumeUp,
  ActionReleaseMouse,
};

// The emulator function of a host key pressed with or without host Shift
// (and Ctrl, which only the volume keys look at).
EmulatorAction FindEmulatorAction(SDLKey key, bool shift, bool ctrl = false);

// The keys that drive the menu while it is open, as the GP2X buttons they
// stand for: cursor keys the stick, Return B (pick), Escape and Backspace A
// (back), Page Up / Page Down L / R; -1 for the others.
int MenuButtonOfKey(SDLKey key);
// With the keyboard as joystick on: the GP2X button (stick direction or
// trigger) a host key stands for, or -1. `keyA` and `keyB` are the
// characters of the two trigger keys.
int JoystickButtonOfKey(SDLKey key, char keyA, char keyB);

// Polls (frames) an MSX key stays down at least: the BIOS scans the keyboard
// on every third interrupt, so a shorter tap could fall between two scans.
constexpr int MinimumKeyPolls = 3;

// One press or release of a host key: holds or releases its MSX key in
// hostKeyboard. A count of held host keys per MSX key releases an MSX key
// only when the last host key on it goes up; a repeated press or a release
// without a press changes nothing. A release that comes sooner than
// MinimumKeyPolls polls after the press waits until then, so that a quick
// tap is typed all the same.
void DesktopKeyEvent(SDLKey key, bool pressed);

// Called at the start of every poll, before its events: counts the polls of
// the held keys and lets the releases held back take effect when due.
void BeginDesktopKeyPoll();

// Releases every MSX key that host keys hold (the window lost the keyboard,
// or the front end opens).
void ReleaseDesktopKeys();
