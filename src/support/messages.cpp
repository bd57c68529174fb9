#include "support/messages.h"

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(LogChannel::Startup, LogLevel::Progress, format, args);
  va_end(args);
}
