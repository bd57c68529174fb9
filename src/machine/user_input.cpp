#include "machine/user_input.h"

#include "machine/host.h"

volatile int quitRequested;
uint8_t joystickState;

void PollInput() { host->pollInput(); }
void ShowFrame() { host->showFrame(); }
