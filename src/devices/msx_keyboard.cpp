#include "devices/msx_keyboard.h"

#include <cstring>

// clang-format off
const MsxKeyName msxKeyNames[] = {
    {"SPACE", MsxKey::Space}, {"RETURN", MsxKey::Return}, {"ESC", MsxKey::Esc}, {"TAB", MsxKey::Tab},
    {"BS", MsxKey::Backspace},
    {"F1", MsxKey::F1}, {"F2", MsxKey::F2}, {"F3", MsxKey::F3}, {"F4", MsxKey::F4}, {"F5", MsxKey::F5},
    {"UP", MsxKey::Up}, {"DOWN", MsxKey::Down}, {"LEFT", MsxKey::Left}, {"RIGHT", MsxKey::Right},
    {"SHIFT", MsxKey::Shift}, {"CTRL", MsxKey::Ctrl}, {"GRAPH", MsxKey::Graph}, {"CODE", MsxKey::Code},
    {"CAPS", MsxKey::Caps}, {"HOME", MsxKey::Home}, {"INS", MsxKey::Insert}, {"DEL", MsxKey::Delete},
    {"SELECT", MsxKey::Select}, {"STOP", MsxKey::Stop},
    {"0", {0, 0}}, {"1", {0, 1}}, {"2", {0, 2}}, {"3", {0, 3}}, {"4", {0, 4}},
    {"5", {0, 5}}, {"6", {0, 6}}, {"7", {0, 7}}, {"8", {1, 0}}, {"9", {1, 1}},
    {"A", {2, 6}}, {"B", {2, 7}}, {"C", {3, 0}}, {"D", {3, 1}}, {"E", {3, 2}}, {"F", {3, 3}},
    {"G", {3, 4}}, {"H", {3, 5}}, {"I", {3, 6}}, {"J", {3, 7}}, {"K", {4, 0}}, {"L", {4, 1}},
    {"M", {4, 2}}, {"N", {4, 3}}, {"O", {4, 4}}, {"P", {4, 5}}, {"Q", {4, 6}}, {"R", {4, 7}},
    {"S", {5, 0}}, {"T", {5, 1}}, {"U", {5, 2}}, {"V", {5, 3}}, {"W", {5, 4}}, {"X", {5, 5}},
    {"Y", {5, 6}}, {"Z", {5, 7}},
};
// clang-format on
const int msxKeyNameCount = sizeof msxKeyNames / sizeof msxKeyNames[0];

namespace {

// The punctuation keys of rows 1 and 2, with the character each types
// without and with SHIFT.
struct PunctuationKey {
  char plain, shifted;
  MsxKeyPosition key;
};

// clang-format off
constexpr PunctuationKey PunctuationKeys[] = {
    {'-', '_', {1, 2}}, {'=', '+', {1, 3}}, {'\\', '|', {1, 4}}, {'[', '{', {1, 5}},
    {']', '}', {1, 6}}, {';', ':', {1, 7}}, {'\'', '"', {2, 0}}, {'`', '~', {2, 1}},
    {',', '<', {2, 2}}, {'.', '>', {2, 3}}, {'/', '?', {2, 4}},
};
// The shifted digits, 0 to 9.
constexpr char ShiftedDigits[] = ")!@#$%^&*(";
// clang-format on

}  // namespace

const MsxKeyName* FindMsxKey(const char* name, size_t length) {
  for (int i = 0; i < msxKeyNameCount; ++i) {
    const MsxKeyName& entry = msxKeyNames[i];
    if (std::strlen(entry.name) == length && std::strncmp(entry.name, name, length) == 0) return &entry;
  }
  return nullptr;
}

bool MsxKeyForCharacter(char character, MsxCharacterKey& result) {
  result.shift = false;
  if (character == '\n') {
    result.key = MsxKey::Return;
    return true;
  }
  if (character == ' ') {
    result.key = MsxKey::Space;
    return true;
  }
  if (character >= 'a' && character <= 'z') {
    const char name = static_cast<char>(character - 'a' + 'A');
    result.key = FindMsxKey(&name, 1)->key;
    return true;
  }
  if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')) {
    result.key = FindMsxKey(&character, 1)->key;
    result.shift = character >= 'A';
    return true;
  }
  for (int digit = 0; digit < 10; ++digit) {
    if (ShiftedDigits[digit] == character) {
      const char name = static_cast<char>('0' + digit);
      result.key = FindMsxKey(&name, 1)->key;
      result.shift = true;
      return true;
    }
  }
  for (const PunctuationKey& entry : PunctuationKeys) {
    if (entry.plain == character || entry.shifted == character) {
      result.key = entry.key;
      result.shift = entry.shifted == character;
      return true;
    }
  }
  return false;
}
