// The user's buttons and actions, shared by every front end.
#pragma once
#include <cstdint>

extern volatile int quitRequested;
extern uint8_t joystickState;

// Called once per emulated frame; drains the host's events.
void PollInput();
// Shows the finished picture (every framesPerUpdate frames).
void ShowFrame();
