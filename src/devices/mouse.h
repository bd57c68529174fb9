// The MSX mouse on a joystick port: it counts the host's movement and hands
// it out a nibble at a time, each toggle of the port's pin 8 (the strobe,
// PSG register 15) moving to the next: X high, X low, Y high, Y low. The
// bytes are the negated movement since the last read (left and up are
// positive), as an MSX mouse sends them; the buttons are the triggers.
#pragma once
#include <cstdint>

constexpr uint8_t JoystickTypeNone = 0;
constexpr uint8_t JoystickTypeJoystick = 1;
constexpr uint8_t JoystickTypeMouse = 2;

struct MouseState {
  int32_t moveX, moveY;  // host movement not yet handed out (right and down positive)
  uint8_t buttons;       // bit 0 left, bit 1 right; 1 = pressed
  uint8_t sentX, sentY;  // the bytes of the read under way
  uint8_t phase;         // strobe toggles since the last full read, 0-3
  bool strobe;           // pin 8 as last written
  bool toggled;          // the strobe changed since the last frame
};
extern MouseState mouse;

void MouseReset();
// The host's movement and buttons.
void MouseMove(int32_t dx, int32_t dy);
void MouseSetButtons(uint8_t buttons);
// Pin 8 as register 15 drives it; a change moves to the next nibble, and
// the first of the four takes the movement counted so far.
void MouseStrobe(bool level);
// Once a frame: a mouse whose strobe rested for the whole frame starts its
// next read from the beginning, as a real one does after a pause, so that
// stray toggles (a joystick read of the BIOS) never leave it out of step.
void MouseFrame();
// Register 14 with the mouse on the selected port: the nibble in bits 0-3,
// the buttons in bits 4 and 5 (0 while pressed), bit 6 set.
uint8_t MouseRead();
