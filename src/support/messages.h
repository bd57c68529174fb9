// Start-up and shut-down messages: printed (and flushed) while verbose is set.
#pragma once
#include <cstdio>

#include "support/machine_config.h"

void Say(const char* text);
template <typename... Args>
void Say(const char* format, Args... args) {
  if (machineConfig.verbose) {
    std::printf(format, args...);
    std::fflush(stdout);
  }
}
