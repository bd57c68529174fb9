#include "devices/joystick.h"

uint8_t joystickState;
