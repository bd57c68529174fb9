// Screenshots of the shown picture, written as PNG files beside the state file.
#pragma once
#include <string>

// The first free name of the series beside the state file: GAME.sta gives
// GAME-0001.png, or GAME-0002.png when that exists, and so on up to 9999.
// Without a state file name the series is VEXA-NNNN.png in the current
// folder. Empty when all 9999 names are taken.
std::string NextScreenshotName(const char* stateFileName);
