// The V9938 command engine behind R#32-R#46 and S#2-S#9.
#pragma once
#include <cstdint>

void CommandStart(uint8_t value);
void CommandWriteColour(uint8_t value);
uint8_t CommandReadColour();
// Once per scan line, at the start of each horizontal retrace.
void CommandTick();
