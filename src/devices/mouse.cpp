#include "devices/mouse.h"

MouseState mouse;

namespace {

// What one read hands out of a count: at most a signed byte, the rest kept.
uint8_t TakeMovement(int32_t& move) {
  const int32_t sent = move < -127 ? -127 : move > 128 ? 128 : move;
  move -= sent;
  return static_cast<uint8_t>(-sent);
}

}  // namespace

void MouseReset() { mouse = MouseState{}; }

void MouseMove(int32_t dx, int32_t dy) {
  // Far more than any read takes: a long absence of reads cannot overflow.
  constexpr int32_t Limit = 1 << 20;
  mouse.moveX = mouse.moveX + dx > Limit ? Limit : mouse.moveX + dx < -Limit ? -Limit : mouse.moveX + dx;
  mouse.moveY = mouse.moveY + dy > Limit ? Limit : mouse.moveY + dy < -Limit ? -Limit : mouse.moveY + dy;
}

void MouseSetButtons(uint8_t buttons) { mouse.buttons = buttons & 3; }

void MouseStrobe(bool level) {
  if (level == mouse.strobe) return;
  mouse.strobe = level;
  mouse.toggled = true;
  mouse.phase = (mouse.phase + 1) & 3;
  if (mouse.phase == 1) {
    mouse.sentX = TakeMovement(mouse.moveX);
    mouse.sentY = TakeMovement(mouse.moveY);
  }
}

void MouseFrame() {
  if (!mouse.toggled) mouse.phase = 0;
  mouse.toggled = false;
}

uint8_t MouseRead() {
  uint8_t nibble;
  switch (mouse.phase) {
    case 1: nibble = mouse.sentX >> 4; break;
    case 2: nibble = mouse.sentX & 15; break;
    case 3: nibble = mouse.sentY >> 4; break;
    default: nibble = mouse.sentY & 15; break;
  }
  return static_cast<uint8_t>(0x40 | (~mouse.buttons & 3) << 4 | nibble);
}
