#include "machine/user_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/mouse.h"
#include "machine/machine.h"
#include "machine/menu.h"
#include "machine/onscreen_keyboard.h"
#include "machine/settings_file.h"
#include "machine/state_actions.h"
#include "media/disk.h"
#include "support/host.h"
#include "support/machine_config.h"
#include "video/renderer.h"
#include "video/vdp.h"

volatile int quitRequested;
uint8_t hostKeyboard[16];
bool shiftHeld;
int currentDisk[2];
char* messageText;
int messageFramesLeft;
int frameRate = 50;

namespace {

constexpr int MessageUpdates = 50;

enum JoystickBit : uint8_t {
  JoystickUp = 0x01,
  JoystickDown = 0x02,
  JoystickLeft = 0x04,
  JoystickRight = 0x08,
  TriggerA = 0x10,
  TriggerB = 0x20,
};

void SetJoystickBit(uint8_t bit, bool pressed) {
  if (pressed)
    joystickState |= bit;
  else
    joystickState &= static_cast<uint8_t>(~bit);
}

// MSX keys 0 and 1 sit in row 0, bits 0 and 1.
void SetKey(uint8_t bit, bool pressed) {
  if (pressed)
    hostKeyboard[0] &= static_cast<uint8_t>(~bit);
  else
    hostKeyboard[0] |= bit;
}

// The role each GP2X button plays (the button whose meaning it takes), or
// -1 for none: a remapped role leaves its own button without one.
constexpr int ButtonCount = ButtonClick + 1;
int buttonRole[ButtonCount];
bool buttonRolesBuilt;

}  // namespace

void ResetUserInput() {
  std::memset(hostKeyboard, 0xFF, sizeof hostKeyboard);
  joystickState = 0;
  shiftHeld = false;
  currentDisk[0] = currentDisk[1] = 0;
  ResetOnScreenKeyboard();
  ResetMenu();
  ApplyButtonMap();
  ApplyVolume();
  ClearMessage();
  frameRate = 50;
}

void ClearMessage() {
  std::free(messageText);
  messageText = nullptr;
  messageFramesLeft = 0;
}

void SetMessage(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return;
  std::memcpy(copy, text, length + 1);
  std::free(messageText);
  messageText = copy;
  messageFramesLeft = MessageUpdates;
}

void Announce(LogChannel channel, const char* text) {
  Log(channel, LogLevel::Info, "%s", text);
  SetMessage(text);
}

void SetHostKey(MsxKeyPosition key, bool pressed) {
  const uint8_t mask = static_cast<uint8_t>(1 << key.bit);
  if (pressed)
    hostKeyboard[key.row & 15] &= static_cast<uint8_t>(~mask);
  else
    hostKeyboard[key.row & 15] |= mask;
}

void ApplyButtonMap() {
  for (int i = 0; i < ButtonCount; ++i) buttonRole[i] = i;
  const struct {
    int physical;
    int role;
  } roles[] = {{userSettings.buttonTriggerA, ButtonB},
               {userSettings.buttonTriggerB, ButtonA},
               {userSettings.buttonKeyboard, ButtonSelect},
               {userSettings.buttonMenu, ButtonStart}};
  for (const auto& r : roles) buttonRole[r.role] = -1;
  for (const auto& r : roles)
    if (r.physical >= 0 && r.physical < ButtonCount) buttonRole[r.physical] = r.role;
  buttonRolesBuilt = true;
}

int PadButtonRole(int padButton) {
  if (padButton == userSettings.padTriggerA) return ButtonB;
  if (padButton == userSettings.padTriggerB) return ButtonA;
  if (padButton == userSettings.padKeyboard) return ButtonSelect;
  if (padButton == userSettings.padMenu) return ButtonStart;
  return -1;
}

void ButtonEvent(int button, bool pressed) {
  if (button < 0 || button >= ButtonCount) return;
  if (!buttonRolesBuilt) ApplyButtonMap();
  const int role = buttonRole[button];
  if (role >= 0) RoleEvent(role, pressed);
}

void RoleEvent(int button, bool pressed) {
  // The menu takes every button while it is open; R still counts as held
  // or not, so that its combinations mean what they should afterwards.
  if (menuOpen) {
    if (button == ButtonR) shiftHeld = pressed;
    MenuButton(button, pressed);
    return;
  }
  // The shifted or unshifted meaning is chosen by R as it is now, for
  // releases as well as presses.
  const bool shifted = shiftHeld;
  if (button == ButtonStart && !shifted) {
    if (pressed) OpenMenu();
    return;
  }
  if (button == ButtonSelect && !shifted) {
    if (pressed) ToggleOnScreenKeyboard();
    return;
  }
  if (OnScreenKeyboardButton(button, pressed, shifted)) return;
  switch (button) {
    case ButtonUp: SetJoystickBit(JoystickUp, pressed); break;
    case ButtonLeft: SetJoystickBit(JoystickLeft, pressed); break;
    case ButtonDown: SetJoystickBit(JoystickDown, pressed); break;
    case ButtonRight: SetJoystickBit(JoystickRight, pressed); break;
    case ButtonStart:
      if (pressed && shifted) MachineReset(true);
      break;
    case ButtonSelect:
      if (pressed && shifted) quitRequested = 1;
      break;
    case ButtonR: shiftHeld = pressed; break;
    case ButtonL:
      if (shifted) {
        if (pressed) SaveStateToSlot();
      } else {
        fastForwardHeld = pressed;  // held: fast-forward
      }
      break;
    case ButtonX:
      if (pressed && shifted) LoadStateFromSlot();
      break;
    case ButtonY:
      if (pressed && shifted) ChangeStateSlot(1);
      break;
    case ButtonA:
      if (shifted)
        SetKey(0x02, pressed);
      else
        SetJoystickBit(TriggerB, pressed);
      break;
    case ButtonB:
      if (shifted)
        SetKey(0x01, pressed);
      else
        SetJoystickBit(TriggerA, pressed);
      break;
    case ButtonVolumeUp:
      if (pressed) shifted ? NextDisk(1) : ChangeVolume(10);
      break;
    case ButtonVolumeDown:
      if (pressed) shifted ? NextDisk(0) : ChangeVolume(-10);
      break;
    default: break;  // diagonals and the others do nothing
  }
}

void NextDisk(int drive) {
  const char* const* list = drive == 0 ? machineConfig.diskListA : machineConfig.diskListB;
  if (!list[0]) return;
  int next = (currentDisk[drive] + 1) % MaxDisksPerDrive;
  if (!list[next]) next = 0;
  // The index moves on even past an image that cannot be used, so that the
  // next press tries the one after it.
  currentDisk[drive] = next;
  const char* name = list[next];
  const char letter = drive == 0 ? 'A' : 'B';
  const std::string problem = DiskImageProblem(name);
  std::string text;
  if (problem.empty() && ChangeDisk(drive, name)) {
    text = std::string("\n Disk ") + letter + ": " + name + " \n\n";
    Announce(LogChannel::Media, text.c_str());
    return;
  }
  // An image that cannot be used changes nothing: the drive keeps what it
  // holds. The default name of a drive no disk was named for is absent as a
  // rule: the drive is empty, and the message says so.
  if (!DiskPresent(drive) && access(name, F_OK) != 0 && errno == ENOENT) {
    text = std::string("\n Drive ") + letter + " is empty (no " + name + ") \n\n";
    Announce(LogChannel::Media, text.c_str());
    return;
  }
  const std::string reason = problem.empty() ? std::strerror(errno) : problem;
  Log(LogChannel::Media, LogLevel::Error, "Disk %c: %s not inserted: %s\n", letter, name, reason.c_str());
  const bool badSize = reason.rfind("its size", 0) == 0;
  text = std::string("\n Disk ") + letter + ": " + name + " NOT inserted \n " +
         (badSize ? "its size matches no disk" : reason) + " \n\n";
  SetMessage(text.c_str());
}

void PollInput() {
  MenuPoll();
  host->pollInput();
  std::memcpy(keyboardMatrix, hostKeyboard, sizeof hostKeyboard);
  MouseFrame();
}

void ShowFrame() { host->showFrame(); }

void ComposeFrame(uint8_t* pixels, int pitch) {
  // Contiguous rows go in blocks of at most 4 KB: a copy of the whole screen
  // at once takes the C library's string-instruction path, which an
  // instruction count charges per byte, where blocks use its vector loop.
  const int rowBytes = screenWidth * 2;
  const int blockRows = pitch == rowBytes && rowBytes > 0 && rowBytes <= 4096 ? 4096 / rowBytes : 1;
  for (int y = 0; y < screenHeight; y += blockRows) {
    const int rows = screenHeight - y < blockRows ? screenHeight - y : blockRows;
    std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch, frameBuffer + y * screenWidth,
                static_cast<size_t>(rowBytes) * rows);
  }
  DrawOnScreenKeyboard(pixels, pitch);
  if (menuOpen) DrawMenu(pixels, pitch);
  if (messageText) {
    DrawMessage(pixels, pitch);
    if (--messageFramesLeft < 0) ClearMessage();
  }
}

unsigned FramePeriod() { return machineConfig.framesPerUpdate * (1000u / static_cast<unsigned>(frameRate)); }

void ChooseFrameRate() { frameRate = (vdp.registers[9] & 0x02) ? 50 : 60; }
