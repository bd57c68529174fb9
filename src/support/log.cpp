#include "support/log.h"

#include <cstdio>

#include "support/machine_config.h"

namespace {
LogSink currentSink = DefaultLogSink;
}

void DefaultLogSink(LogChannel, LogLevel level, const char* text) {
  if (level == LogLevel::Progress && !machineConfig.verbose) return;
  std::FILE* out = level == LogLevel::Error ? stderr : stdout;
  std::fputs(text, out);
  std::fflush(out);
}

LogSink SetLogSink(LogSink sink) {
  LogSink previous = currentSink;
  currentSink = sink ? sink : DefaultLogSink;
  return previous;
}

void LogV(LogChannel channel, LogLevel level, const char* format, va_list args) {
  // Messages are short; a longer one is cut rather than allocated for.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  currentSink(channel, level, text);
}

void Log(LogChannel channel, LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(channel, level, format, args);
  va_end(args);
}
