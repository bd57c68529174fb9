#include <cstring>

#include "devices/ppi.h"
#include "support/state_stream.h"

namespace {

uint8_t stagedRows[16];

}  // namespace

void SaveKeyboardState(StateWriter& out) { out.PutBytes(keyboardMatrix, sizeof keyboardMatrix); }

void ReadKeyboardState(StateReader& in) { in.GetBytes(stagedRows, sizeof stagedRows); }

void ApplyKeyboardState() { std::memcpy(keyboardMatrix, stagedRows, sizeof keyboardMatrix); }

void ResetKeyboardState() { std::memset(keyboardMatrix, 0xFF, sizeof keyboardMatrix); }
