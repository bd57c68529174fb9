// The on-screen MSX keyboard: drawn over the picture, driven by the GP2X
// stick and buttons through ButtonEvent, so that every device can type.
// SELECT opens and closes it; the stick moves the highlight, B holds the
// highlighted key down, A toggles SHIFT. SHIFT, CTRL, GRAPH and CODE chosen
// on it stay down until the next key is typed.
#pragma once
#include <cstdint>

#include "devices/msx_keyboard.h"

struct OnScreenKeyboard {
  bool open;
  int row, column;  // the highlighted key in OnScreenKeyboardRows
  bool holding;     // B holds `held` down
  MsxKeyPosition held;
  uint8_t latchedModifiers;  // bit per modifier: 0 SHIFT, 1 CTRL, 2 GRAPH, 3 CODE
};

extern OnScreenKeyboard onScreenKeyboard;

// Closed, highlight on SPACE, nothing held. Run by ResetUserInput.
void ResetOnScreenKeyboard();
// Opens with the highlight on the key last highlighted, or closes and releases every key it
// holds. Opening releases the joystick's directions and triggers.
void ToggleOnScreenKeyboard();
// Offers one GP2X button event (with R held or not) to the open keyboard;
// true when the keyboard took it, so that it reaches nothing else.
bool OnScreenKeyboardButton(int button, bool pressed, bool shifted);
// The label of the highlighted key ("SPACE", "A", ...).
const char* HighlightedKeyLabel();
// Draws the keyboard over the lower part of a 320 x 240 screen of `pitch`
// bytes per row, when it is open.
void DrawOnScreenKeyboard(uint8_t* pixels, int pitch);
