// Start-up and shut-down messages: printed (and flushed) while verbose is set,
// through the logger's start-up channel.
#pragma once
#include "support/log.h"

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
