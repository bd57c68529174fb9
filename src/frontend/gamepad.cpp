#include "frontend/gamepad.h"

#include <SDL/SDL_joystick.h>

#include <strings.h>

#include "machine/user_input.h"

namespace {

enum Direction : uint8_t { DirectionUp = 1, DirectionDown = 2, DirectionLeft = 4, DirectionRight = 8 };

struct Gamepad {
  JoystickTable table = JoystickTableGp2x;
  uint8_t stick = 0;      // directions of the first stick
  uint8_t hat = 0;        // directions of the first hat
  uint8_t delivered = 0;  // directions handed to ButtonEvent
};

Gamepad gamepads[MaxGamepads];

bool NameSaysGp2x(const char* name) {
  if (!name) return false;
  for (const char* p = name; *p; ++p)
    if (strncasecmp(p, "gp2x", 4) == 0) return true;
  return false;
}

// Hands the pad's combined directions to ButtonEvent as the GP2X stick's
// buttons: releases first, then presses.
void DeliverDirections(Gamepad& pad) {
  struct Button {
    uint8_t direction;
    int button;
  };
  static constexpr Button Buttons[] = {
      {DirectionUp, ButtonUp}, {DirectionDown, ButtonDown}, {DirectionLeft, ButtonLeft}, {DirectionRight, ButtonRight}};
  const uint8_t now = pad.stick | pad.hat;
  for (const Button& b : Buttons)
    if ((pad.delivered & b.direction) && !(now & b.direction)) RoleEvent(b.button, false);
  for (const Button& b : Buttons)
    if (!(pad.delivered & b.direction) && (now & b.direction)) RoleEvent(b.button, true);
  pad.delivered = now;
}

Gamepad* PadOf(int device) {
  if (device < 0 || device >= MaxGamepads) return nullptr;
  return &gamepads[device];
}

}  // namespace

JoystickTable ChooseJoystickTable(const char* name, int buttons, int axes, int hats, uint8_t forced) {
  if (forced == JoystickTableGp2x || forced == JoystickTablePad) return static_cast<JoystickTable>(forced);
  if (NameSaysGp2x(name)) return JoystickTableGp2x;
  if (buttons >= ButtonClick + 1 && axes == 0 && hats == 0) return JoystickTableGp2x;
  return JoystickTablePad;
}

void SetGamepadTable(int device, JoystickTable table) {
  Gamepad* pad = PadOf(device);
  if (!pad) return;
  *pad = Gamepad{};
  pad->table = table;
}

void GamepadButtonEvent(int device, int button, bool pressed) {
  Gamepad* pad = PadOf(device);
  if (!pad || pad->table == JoystickTableGp2x) {
    ButtonEvent(button, pressed);
    return;
  }
  // By default buttons 0 and 1 are the GP2X's B and A (triggers A and B),
  // button 2 its SELECT and button 7 its START (the menu); the settings
  // may name others.
  const int role = PadButtonRole(button);
  if (role >= 0) RoleEvent(role, pressed);
}

void GamepadAxisEvent(int device, int axis, int value) {
  Gamepad* pad = PadOf(device);
  if (!pad || pad->table != JoystickTablePad || axis > 1) return;
  const uint8_t negative = axis == 0 ? DirectionLeft : DirectionUp;
  const uint8_t positive = axis == 0 ? DirectionRight : DirectionDown;
  pad->stick &= static_cast<uint8_t>(~(negative | positive));
  if (value < -StickDeadZone) pad->stick |= negative;
  if (value > StickDeadZone) pad->stick |= positive;
  DeliverDirections(*pad);
}

void GamepadHatEvent(int device, uint8_t hat, uint8_t value) {
  Gamepad* pad = PadOf(device);
  if (!pad || pad->table != JoystickTablePad || hat != 0) return;
  pad->hat = 0;
  if (value & SDL_HAT_UP) pad->hat |= DirectionUp;
  if (value & SDL_HAT_DOWN) pad->hat |= DirectionDown;
  if (value & SDL_HAT_LEFT) pad->hat |= DirectionLeft;
  if (value & SDL_HAT_RIGHT) pad->hat |= DirectionRight;
  DeliverDirections(*pad);
}
