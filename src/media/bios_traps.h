// What the handlers of the trap opcode ED FE share: BIOS and disk ROM entries
// served from image files. The machine's trap table says which entry each
// handler serves.
#pragma once
#include <cstdint>

#include "cpu/z80.h"

// Trap results: an error is carry set with the code in A and every other flag
// clear; success clears carry and keeps the other flags.
inline void TrapFail(Z80State& state, uint8_t code) { state.af.word = static_cast<uint16_t>(code << 8 | FlagC); }
inline void TrapSucceed(Z80State& state) { state.af.low &= static_cast<uint8_t>(~FlagC); }
// Sets carry alone (the cassette traps' "not done yet").
inline void TrapSetCarry(Z80State& state) { state.af.low |= FlagC; }
