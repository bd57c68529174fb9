// A host for tests that run the machine in-process: no screen, no sound, and
// a quit request at the first input poll, so the machine runs one frame.
#pragma once
#include "machine/user_input.h"
#include "support/host.h"

namespace test_host {
inline int OpenNothing() { return 1; }
inline void Nothing() {}
inline void Quit() { quitRequested = 1; }
inline uint16_t Red(uint8_t r, uint8_t, uint8_t) { return r; }
inline int NoAudio(int, int*, AudioCallbackFunction) { return 0; }
inline void NoPause(int) {}
}  // namespace test_host

inline const HostInterface oneFrameHost = {
    test_host::OpenNothing, test_host::Nothing, test_host::Nothing, test_host::Quit,    test_host::Red,
    test_host::NoAudio,     test_host::NoPause, test_host::Nothing, test_host::Nothing, test_host::Nothing};
