// The desktop keyboard as the MSX keyboard: where each host key lands in the
// matrix, that every MSX key can be reached, that overlapping and quick
// strokes are not lost, and that the emulator's keys type nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "frontend/desktop_keyboard.h"
#include "machine/user_input.h"

namespace {

class DesktopKeyboard : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseDesktopKeys();
    std::memset(hostKeyboard, 0xFF, sizeof hostKeyboard);
  }
  static bool Held(int row, int bit) { return !(hostKeyboard[row] & (1 << bit)); }
  // The polls of that many frames, with no events.
  static void Polls(int count) {
    for (int i = 0; i < count; ++i) BeginDesktopKeyPoll();
  }
};

struct KeyCase {
  SDLKey key;
  int row, bit;
};

TEST_F(DesktopKeyboard, HostKeysLandOnTheirMsxKeys) {
  // clang-format off
  const KeyCase cases[] = {
      {SDLK_0, 0, 0}, {SDLK_7, 0, 7}, {SDLK_9, 1, 1}, {SDLK_a, 2, 6}, {SDLK_z, 5, 7},
      {SDLK_MINUS, 1, 2}, {SDLK_SEMICOLON, 1, 7}, {SDLK_QUOTE, 2, 0}, {SDLK_BACKQUOTE, 2, 1}, {SDLK_SLASH, 2, 4},
      {SDLK_LSHIFT, 6, 0}, {SDLK_RCTRL, 6, 1}, {SDLK_LALT, 6, 2}, {SDLK_CAPSLOCK, 6, 3}, {SDLK_RALT, 6, 4},
      {SDLK_MODE, 6, 4}, {SDLK_F1, 6, 5}, {SDLK_F5, 7, 1}, {SDLK_ESCAPE, 7, 2}, {SDLK_TAB, 7, 3},
      {SDLK_END, 7, 4}, {SDLK_BACKSPACE, 7, 5}, {SDLK_PAGEUP, 7, 6}, {SDLK_RETURN, 7, 7}, {SDLK_KP_ENTER, 7, 7},
      {SDLK_SPACE, 8, 0}, {SDLK_HOME, 8, 1}, {SDLK_INSERT, 8, 2}, {SDLK_DELETE, 8, 3},
      {SDLK_LEFT, 8, 4}, {SDLK_UP, 8, 5}, {SDLK_DOWN, 8, 6}, {SDLK_RIGHT, 8, 7},
      {SDLK_KP_MULTIPLY, 9, 0}, {SDLK_KP0, 9, 3}, {SDLK_KP4, 9, 7}, {SDLK_KP5, 10, 0}, {SDLK_KP_PERIOD, 10, 7},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("SDL key " + std::to_string(c.key));
    BeginDesktopKeyPoll();
    DesktopKeyEvent(c.key, true);
    EXPECT_TRUE(Held(c.row, c.bit));
    int heldKeys = 0;
    for (int row = 0; row < 16; ++row) heldKeys += __builtin_popcount(static_cast<uint8_t>(~hostKeyboard[row]));
    EXPECT_EQ(heldKeys, 1);
    Polls(MinimumKeyPolls);
    DesktopKeyEvent(c.key, false);
    EXPECT_FALSE(Held(c.row, c.bit));
  }
}

TEST_F(DesktopKeyboard, EveryKeyOfTheMsxKeyboardIsReachable) {
  std::set<std::pair<int, int>> reached;
  for (int key = SDLK_FIRST; key < SDLK_LAST; ++key)
    if (const DesktopMsxKey* entry = FindDesktopMsxKey(static_cast<SDLKey>(key)))
      reached.insert({entry->msx.row, entry->msx.bit});
  for (int row = 0; row <= 10; ++row)
    for (int bit = 0; bit < 8; ++bit) EXPECT_TRUE(reached.count({row, bit})) << "row " << row << " bit " << bit;
  EXPECT_EQ(reached.size(), 88u);  // and nothing beyond row 10
}

// The keys that print a character without Shift sit where --type and the
// on-screen keyboard find that character.
TEST_F(DesktopKeyboard, CharacterKeysAgreeWithTheSharedCharacterTable) {
  int compared = 0;
  for (int character = ' '; character < 0x7F; ++character) {
    MsxCharacterKey typed;
    const DesktopMsxKey* desktop = FindDesktopMsxKey(static_cast<SDLKey>(character));  // SDL names them by ASCII
    if (!desktop || !MsxKeyForCharacter(static_cast<char>(character), typed) || typed.shift) continue;
    EXPECT_EQ(desktop->msx.row, typed.key.row) << "'" << static_cast<char>(character) << "'";
    EXPECT_EQ(desktop->msx.bit, typed.key.bit) << "'" << static_cast<char>(character) << "'";
    ++compared;
  }
  EXPECT_EQ(compared, 26 + 10 + 12);  // letters, digits, SPACE and the eleven punctuation keys
}

TEST_F(DesktopKeyboard, TwoHostKeysOnOneMsxKeyReleaseItOnlyWhenBothAreUp) {
  BeginDesktopKeyPoll();
  DesktopKeyEvent(SDLK_LSHIFT, true);
  DesktopKeyEvent(SDLK_RSHIFT, true);
  Polls(MinimumKeyPolls);
  DesktopKeyEvent(SDLK_LSHIFT, false);
  EXPECT_TRUE(Held(6, 0));
  DesktopKeyEvent(SDLK_LSHIFT, false);  // a second release of the same key counts for nothing
  EXPECT_TRUE(Held(6, 0));
  DesktopKeyEvent(SDLK_RSHIFT, false);
  EXPECT_FALSE(Held(6, 0));

  DesktopKeyEvent(SDLK_a, true);
  DesktopKeyEvent(SDLK_a, true);  // a repeated press needs one release only
  Polls(MinimumKeyPolls);
  DesktopKeyEvent(SDLK_a, false);
  EXPECT_FALSE(Held(2, 6));
}

TEST_F(DesktopKeyboard, AQuickTapIsHeldLongEnoughForTheBiosToSeeIt) {
  // Pressed and released within one poll: down for MinimumKeyPolls polls.
  BeginDesktopKeyPoll();
  DesktopKeyEvent(SDLK_SPACE, true);
  DesktopKeyEvent(SDLK_SPACE, false);
  for (int poll = 1; poll < MinimumKeyPolls; ++poll) {
    BeginDesktopKeyPoll();
    EXPECT_TRUE(Held(8, 0)) << "poll " << poll;
  }
  BeginDesktopKeyPoll();
  EXPECT_FALSE(Held(8, 0));

  // Pressed again before the held-back release took effect: it stays down.
  DesktopKeyEvent(SDLK_SPACE, true);
  DesktopKeyEvent(SDLK_SPACE, false);
  DesktopKeyEvent(SDLK_SPACE, true);
  Polls(MinimumKeyPolls + 2);
  EXPECT_TRUE(Held(8, 0));
  DesktopKeyEvent(SDLK_SPACE, false);  // held long enough: released at once
  EXPECT_FALSE(Held(8, 0));
}

TEST_F(DesktopKeyboard, AShiftLetGoWithAQuickLetterStillShiftsIt) {
  // Shift held for a while, then B pressed and released and Shift let go
  // all within one poll (a busy host): Shift stays down while B is.
  DesktopKeyEvent(SDLK_LSHIFT, true);
  Polls(MinimumKeyPolls + 2);
  DesktopKeyEvent(SDLK_b, true);
  DesktopKeyEvent(SDLK_b, false);
  DesktopKeyEvent(SDLK_LSHIFT, false);
  for (int poll = 0; poll < MinimumKeyPolls; ++poll) {
    EXPECT_TRUE(Held(2, 7)) << "B, poll " << poll;
    EXPECT_TRUE(Held(6, 0)) << "SHIFT, poll " << poll;
    BeginDesktopKeyPoll();
  }
  EXPECT_FALSE(Held(2, 7));
  EXPECT_FALSE(Held(6, 0));
}

TEST_F(DesktopKeyboard, LosingTheFocusReleasesTheHeldKeys) {
  BeginDesktopKeyPoll();
  DesktopKeyEvent(SDLK_UP, true);
  DesktopKeyEvent(SDLK_LCTRL, true);
  hostKeyboard[0] &= 0xFE;  // a key held by another control stays held
  ReleaseDesktopKeys();
  EXPECT_FALSE(Held(8, 5));
  EXPECT_FALSE(Held(6, 1));
  EXPECT_TRUE(Held(0, 0));
  DesktopKeyEvent(SDLK_UP, false);  // the late release changes nothing
  EXPECT_FALSE(Held(8, 5));
}

TEST_F(DesktopKeyboard, EmulatorKeysTypeNothingAndRunTheirFunctions) {
  for (SDLKey key : {SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12, SDLK_SCROLLOCK})
    EXPECT_EQ(FindDesktopMsxKey(key), nullptr) << "SDL key " << key;
  struct ActionCase {
    SDLKey key;
    bool shift;
    EmulatorAction action;
  };
  const ActionCase cases[] = {
      {SDLK_F6, false, ActionPause},     {SDLK_F6, true, ActionPause},        {SDLK_F7, false, ActionSaveState},
      {SDLK_F9, false, ActionNextDiskA}, {SDLK_F9, true, ActionNextDiskB},    {SDLK_F10, false, ActionQuit},
      {SDLK_F10, true, ActionReset},     {SDLK_F11, false, ActionFullScreen}, {SDLK_F12, true, ActionScreenshot},
      {SDLK_F5, false, ActionNone},      {SDLK_a, true, ActionNone},
  };
  for (const ActionCase& c : cases)
    EXPECT_EQ(FindEmulatorAction(c.key, c.shift), c.action) << "SDL key " << c.key << (c.shift ? " with Shift" : "");
  // Ctrl+F9 lets the host mouse go; F9 alone is still the next disk.
  EXPECT_EQ(FindEmulatorAction(SDLK_F9, false, true), ActionReleaseMouse);
}

}  // namespace
