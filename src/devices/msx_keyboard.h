// The international MSX keyboard: where each key sits in the keyboard matrix,
// the names scripts and help texts use for the keys, and which key (with or
// without SHIFT) types each printable character. Shared by every way of
// typing: the desktop keyboard, the on-screen keyboard and scripted keys.
#pragma once
#include <cstddef>
#include <cstdint>

// One key of the matrix: keyboardMatrix[row] bit `bit` (0 while pressed).
struct MsxKeyPosition {
  uint8_t row;
  uint8_t bit;
};

// A key as scripts and labels name it ("SPACE", "F1", "A", "7").
struct MsxKeyName {
  const char* name;
  MsxKeyPosition key;
};

// The key that types a character, and whether SHIFT is held with it.
struct MsxCharacterKey {
  MsxKeyPosition key;
  bool shift;
};

// clang-format off
namespace MsxKey {
constexpr MsxKeyPosition Shift{6, 0}, Ctrl{6, 1}, Graph{6, 2}, Caps{6, 3}, Code{6, 4};
constexpr MsxKeyPosition F1{6, 5}, F2{6, 6}, F3{6, 7}, F4{7, 0}, F5{7, 1};
constexpr MsxKeyPosition Esc{7, 2}, Tab{7, 3}, Stop{7, 4}, Backspace{7, 5}, Select{7, 6}, Return{7, 7};
constexpr MsxKeyPosition Space{8, 0}, Home{8, 1}, Insert{8, 2}, Delete{8, 3};
constexpr MsxKeyPosition Left{8, 4}, Up{8, 5}, Down{8, 6}, Right{8, 7};
}  // namespace MsxKey
// clang-format on

// Every named key: SPACE RETURN ESC TAB BS F1-F5 UP DOWN LEFT RIGHT SHIFT
// CTRL GRAPH CODE CAPS HOME INS DEL SELECT STOP, the letters A-Z and the
// digits 0-9.
extern const MsxKeyName msxKeyNames[];
extern const int msxKeyNameCount;

// The key named by the `length` characters at `name` (exact, upper case);
// null when there is none.
const MsxKeyName* FindMsxKey(const char* name, size_t length);

// The key and SHIFT state that type `character` (printable ASCII, or '\n'
// for RETURN); false when no key types it.
bool MsxKeyForCharacter(char character, MsxCharacterKey& result);
