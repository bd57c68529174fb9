#include "video/command_engine.h"

// Placeholder until the command engine lands.
void CommandStart(uint8_t) {}
void CommandWriteColour(uint8_t) {}
uint8_t CommandReadColour() { return 0; }
void CommandTick() {}
