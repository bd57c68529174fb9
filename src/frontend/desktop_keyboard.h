// The desktop keyboard as the MSX keyboard, and the emulator's own function
// keys, which take no MSX key.
#pragma once
#include <SDL/SDL_keysym.h>

#include <cstdint>

// A host key and the MSX key it stands for: hostKeyboard[row] bit `bit`.
struct DesktopMsxKey {
  SDLKey key;
  uint8_t row;
  uint8_t bit;
};

// The MSX key of a host key; null when the host key stands for none.
const DesktopMsxKey* FindDesktopMsxKey(SDLKey key);

enum EmulatorAction : uint8_t {
  ActionNone,
  ActionPause,
  ActionSaveState,
  ActionNextDiskA,
  ActionNextDiskB,
  ActionQuit,
  ActionReset,
  ActionFullScreen,
  ActionScreenshot,
};

// The emulator function of a host key pressed with or without host Shift.
EmulatorAction FindEmulatorAction(SDLKey key, bool shift);

// One press or release of a host key: holds or releases its MSX key in
// hostKeyboard. A count of held host keys per MSX key releases an MSX key
// only when the last host key on it goes up; a repeated press or a release
// without a press changes nothing. A release that comes before the machine
// has seen the press (in the same poll) waits for the next poll, so that a
// quick tap is typed all the same.
void DesktopKeyEvent(SDLKey key, bool pressed);

// Called at the start of every poll, before its events: the releases held
// back in the previous poll take effect, now that the machine has seen the
// presses.
void BeginDesktopKeyPoll();

// Releases every MSX key that host keys hold (the window lost the keyboard,
// or the front end opens).
void ReleaseDesktopKeys();
