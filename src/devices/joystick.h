// The joystick in port A, as the PSG's register 14 reads it.
#pragma once
#include <cstdint>

// Bit 0 up, 1 down, 2 left, 3 right, 4 trigger A, 5 trigger B; 1 = pressed.
extern uint8_t joystickState;
