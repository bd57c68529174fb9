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
};

// The emulator function of a host key pressed with or without host Shift.
EmulatorAction FindEmulatorAction(SDLKey key, bool shift);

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
