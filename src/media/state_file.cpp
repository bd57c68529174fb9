#include "media/state_file.h"

// Placeholder until state files land.
bool LoadState(const char*) { return false; }
