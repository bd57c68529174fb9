// State snapshot files.
#pragma once

bool LoadState(const char* fileName);
