#include "machine/onscreen_keyboard.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "devices/joystick.h"
#include "machine/overlay.h"
#include "machine/user_input.h"
#include "support/host.h"
#include "video/renderer.h"

OnScreenKeyboard onScreenKeyboard;

namespace {

// A key on the panel: its label and its width in 8-pixel cells.
struct PanelKey {
  const char* label;
  MsxKeyPosition key;
  int width;
};

struct PanelRow {
  const PanelKey* keys;
  int count;
};

using namespace MsxKey;

// The position of a key whose label is the character it types without
// Shift: taken from the shared character table (see KeyOf).
constexpr MsxKeyPosition ByLabel = {0xFF, 0};

// clang-format off
constexpr PanelKey FunctionRow[] = {
    {"F1", F1, 3}, {"F2", F2, 3}, {"F3", F3, 3}, {"F4", F4, 3}, {"F5", F5, 3},
    {"STOP", Stop, 5}, {"SEL", Select, 4}, {"HOME", Home, 5}, {"INS", Insert, 4}, {"DEL", Delete, 4},
};
constexpr PanelKey DigitRow[] = {
    {"ESC", Esc, 4}, {"1", ByLabel, 2}, {"2", ByLabel, 2}, {"3", ByLabel, 2}, {"4", ByLabel, 2},
    {"5", ByLabel, 2}, {"6", ByLabel, 2}, {"7", ByLabel, 2}, {"8", ByLabel, 2}, {"9", ByLabel, 2},
    {"0", ByLabel, 2}, {"-", ByLabel, 2}, {"=", ByLabel, 2}, {"\\", ByLabel, 2}, {"BS", Backspace, 3},
};
constexpr PanelKey UpperRow[] = {
    {"TAB", Tab, 4}, {"Q", ByLabel, 2}, {"W", ByLabel, 2}, {"E", ByLabel, 2}, {"R", ByLabel, 2},
    {"T", ByLabel, 2}, {"Y", ByLabel, 2}, {"U", ByLabel, 2}, {"I", ByLabel, 2}, {"O", ByLabel, 2},
    {"P", ByLabel, 2}, {"[", ByLabel, 2}, {"]", ByLabel, 2}, {"RET", Return, 4},
};
constexpr PanelKey MiddleRow[] = {
    {"CTRL", Ctrl, 5}, {"A", ByLabel, 2}, {"S", ByLabel, 2}, {"D", ByLabel, 2}, {"F", ByLabel, 2},
    {"G", ByLabel, 2}, {"H", ByLabel, 2}, {"J", ByLabel, 2}, {"K", ByLabel, 2}, {"L", ByLabel, 2},
    {";", ByLabel, 2}, {"'", ByLabel, 2}, {"`", ByLabel, 2},
};
constexpr PanelKey LowerRow[] = {
    {"SHIFT", Shift, 6}, {"Z", ByLabel, 2}, {"X", ByLabel, 2}, {"C", ByLabel, 2}, {"V", ByLabel, 2},
    {"B", ByLabel, 2}, {"N", ByLabel, 2}, {"M", ByLabel, 2}, {",", ByLabel, 2}, {".", ByLabel, 2},
    {"/", ByLabel, 2},
};
constexpr PanelKey SpaceRow[] = {
    {"CAPS", Caps, 5}, {"GRAPH", Graph, 6}, {"SPACE", Space, 10}, {"CODE", Code, 5},
    {"LF", Left, 3}, {"UP", Up, 3}, {"DN", Down, 3}, {"RT", Right, 3},
};
// clang-format on

#define PANEL_ROW(keys) \
  { keys, static_cast<int>(sizeof keys / sizeof keys[0]) }
constexpr PanelRow PanelRows[] = {PANEL_ROW(FunctionRow), PANEL_ROW(DigitRow), PANEL_ROW(UpperRow),
                                  PANEL_ROW(MiddleRow),   PANEL_ROW(LowerRow), PANEL_ROW(SpaceRow)};
#undef PANEL_ROW
constexpr int PanelRowCount = sizeof PanelRows / sizeof PanelRows[0];
constexpr int SpaceRowIndex = 5, SpaceColumn = 2;

// Geometry: rows of keys 11 pixels tall every 12 pixels, on a panel at the
// bottom of the screen.
constexpr int RowPitch = 12;
constexpr int PanelHeight = PanelRowCount * RowPitch + 4;
constexpr int PanelTop = 240 - PanelHeight - 2;

int RowWidth(const PanelRow& row) {
  int cells = 0;
  for (int i = 0; i < row.count; ++i) cells += row.keys[i].width;
  return cells * 8;
}

// Left edge of key `column` of `row`, in pixels; the rows are centred.
int KeyLeft(int row, int column) {
  const PanelRow& panelRow = PanelRows[row];
  int x = (320 - RowWidth(panelRow)) / 2;
  for (int i = 0; i < column; ++i) x += panelRow.keys[i].width * 8;
  return x;
}

int KeyCentre(int row, int column) { return KeyLeft(row, column) + PanelRows[row].keys[column].width * 4; }

MsxKeyPosition KeyOf(const PanelKey& key) {
  if (key.key.row != ByLabel.row) return key.key;
  MsxCharacterKey typed;
  const char character =
      key.label[0] >= 'A' && key.label[0] <= 'Z' ? static_cast<char>(key.label[0] - 'A' + 'a') : key.label[0];
  MsxKeyForCharacter(character, typed);
  return typed.key;
}

// The modifiers in the order of their bits in latchedModifiers.
constexpr MsxKeyPosition Modifiers[] = {Shift, Ctrl, Graph, Code};

// Modifier bit of a key in latchedModifiers, or -1 for an ordinary key.
int ModifierIndex(MsxKeyPosition key) {
  for (int i = 0; i < 4; ++i)
    if (Modifiers[i].row == key.row && Modifiers[i].bit == key.bit) return i;
  return -1;
}

MsxKeyPosition ModifierKey(int index) { return Modifiers[index]; }

void ToggleModifier(int index) {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  keyboard.latchedModifiers ^= static_cast<uint8_t>(1 << index);
  SetHostKey(ModifierKey(index), (keyboard.latchedModifiers >> index) & 1);
}

void ReleaseModifiers() {
  for (int i = 0; i < 4; ++i)
    if ((onScreenKeyboard.latchedModifiers >> i) & 1) ToggleModifier(i);
}

// B released, or the keyboard closed: the key goes up, and the modifiers
// that were waiting for it with it.
void ReleaseHeldKey() {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  if (!keyboard.holding) return;
  keyboard.holding = false;
  SetHostKey(keyboard.held, false);
  ReleaseModifiers();
}

void PressHighlighted() {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  const MsxKeyPosition key = KeyOf(PanelRows[keyboard.row].keys[keyboard.column]);
  const int modifier = ModifierIndex(key);
  if (modifier >= 0) {
    ToggleModifier(modifier);
    return;
  }
  ReleaseHeldKey();
  keyboard.holding = true;
  keyboard.held = key;
  SetHostKey(key, true);
}

// Up or down: the key of the next row whose centre is nearest.
void MoveVertically(int step) {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  const int centre = KeyCentre(keyboard.row, keyboard.column);
  const int row = (keyboard.row + step + PanelRowCount) % PanelRowCount;
  int best = 0;
  for (int i = 1; i < PanelRows[row].count; ++i)
    if (std::abs(KeyCentre(row, i) - centre) < std::abs(KeyCentre(row, best) - centre)) best = i;
  keyboard.row = row;
  keyboard.column = best;
}

void MoveHorizontally(int step) {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  const int count = PanelRows[keyboard.row].count;
  keyboard.column = (keyboard.column + step + count) % count;
}

}  // namespace

void ResetOnScreenKeyboard() {
  onScreenKeyboard = OnScreenKeyboard{};
  onScreenKeyboard.row = SpaceRowIndex;
  onScreenKeyboard.column = SpaceColumn;
}

void ToggleOnScreenKeyboard() {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  if (keyboard.open) {
    ReleaseHeldKey();
    ReleaseModifiers();
    keyboard.open = false;
    return;
  }
  // The highlight stays where it was left, on SPACE the first time.
  keyboard.open = true;
  // The stick and B now drive the keyboard: nothing stays held on the port.
  joystickState &= static_cast<uint8_t>(~0x3F);
}

bool OnScreenKeyboardButton(int button, bool pressed, bool shifted) {
  OnScreenKeyboard& keyboard = onScreenKeyboard;
  if (!keyboard.open) return false;
  // B's release always lets go of the key B holds, R or not.
  if (button == ButtonB && !pressed && keyboard.holding) {
    ReleaseHeldKey();
    return true;
  }
  if (shifted) return false;  // R's combinations keep their meaning
  switch (button) {
    case ButtonUp:
      if (pressed) MoveVertically(-1);
      return true;
    case ButtonDown:
      if (pressed) MoveVertically(1);
      return true;
    case ButtonLeft:
      if (pressed) MoveHorizontally(-1);
      return true;
    case ButtonRight:
      if (pressed) MoveHorizontally(1);
      return true;
    case ButtonA:
      if (pressed) ToggleModifier(0);
      return true;
    case ButtonB:
      if (pressed) PressHighlighted();
      return true;
    default: return false;
  }
}

const char* HighlightedKeyLabel() { return PanelRows[onScreenKeyboard.row].keys[onScreenKeyboard.column].label; }

void DrawOnScreenKeyboard(uint8_t* pixels, int pitch) {
  const OnScreenKeyboard& keyboard = onScreenKeyboard;
  if (!keyboard.open || screenWidth < 320 || screenHeight < 240) return;
  const uint16_t panel = host->mapRgb(0, 0, 0);
  const uint16_t keyFace = host->mapRgb(72, 72, 88);
  const uint16_t latchedFace = host->mapRgb(0, 136, 0);
  const uint16_t highlightFace = host->mapRgb(255, 255, 255);
  const uint16_t label = host->mapRgb(255, 255, 255);
  const uint16_t highlightLabel = host->mapRgb(0, 0, 0);

  OverlayFill(pixels, pitch, 0, PanelTop, 320, PanelHeight, panel);
  for (int row = 0; row < PanelRowCount; ++row) {
    const PanelRow& panelRow = PanelRows[row];
    const int top = PanelTop + 3 + row * RowPitch;
    for (int column = 0; column < panelRow.count; ++column) {
      const PanelKey& key = panelRow.keys[column];
      const int left = KeyLeft(row, column);
      const int width = key.width * 8;
      const bool highlighted = row == keyboard.row && column == keyboard.column;
      const int modifier = ModifierIndex(key.key);
      const bool latched = modifier >= 0 && ((keyboard.latchedModifiers >> modifier) & 1);
      OverlayFill(pixels, pitch, left + 1, top, width - 2, RowPitch - 1,
                  highlighted ? highlightFace
                  : latched   ? latchedFace
                              : keyFace);
      const int labelWidth = static_cast<int>(std::strlen(key.label)) * 8 - 2;  // glyphs leave 2 blank columns
      OverlayText(pixels, pitch, left + (width - labelWidth) / 2, top + 2, key.label,
                  highlighted ? highlightLabel : label);
    }
  }
}
