// Joysticks of the host: the handheld's own controls follow the GP2X button
// table; any other pad drives joystick A with its first stick or hat, and
// reaches the core through the same virtual GP2X buttons (ButtonEvent).
#pragma once
#include <cstdint>

#include "support/machine_config.h"

constexpr int MaxGamepads = 8;
// Stick positions within this distance of the centre count as centred.
constexpr int StickDeadZone = 8000;

// The table a joystick follows: `forced` (from -joystick) when set, else the
// GP2X table for a device named GP2X or one that reports the GP2X's 19
// buttons and no axis or hat, else the generic pad table.
JoystickTable ChooseJoystickTable(const char* name, int buttons, int axes, int hats, uint8_t forced);

// Sets the table of joystick `device` and centres it.
void SetGamepadTable(int device, JoystickTable table);

// Events of joystick `device`, as SDL reports them.
void GamepadButtonEvent(int device, int button, bool pressed);
void GamepadAxisEvent(int device, int axis, int value);
void GamepadHatEvent(int device, uint8_t hat, uint8_t value);
