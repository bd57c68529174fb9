#include "support/log.h"

#include <cstdio>
#include <cstdlib>

#include "support/machine_config.h"

namespace {
LogSink currentSink = DefaultLogSink;
}

void DefaultLogSink(LogChannel, LogLevel level, const char* text) {
  if (level == LogLevel::Progress && !machineConfig.verbose) return;
  if (level == LogLevel::Trace && !(machineConfig.verbose & 4)) return;
  const bool toError = level == LogLevel::Error || level == LogLevel::Report;
  // What the program wrote to standard output before (the printer's bytes)
  // comes out first where both streams go to one place.
  if (toError) std::fflush(stdout);
  std::FILE* out = toError ? stderr : stdout;
  std::fputs(text, out);
  std::fflush(out);
}

LogSink SetLogSink(LogSink sink) {
  LogSink previous = currentSink;
  currentSink = sink ? sink : DefaultLogSink;
  return previous;
}

void LogV(LogChannel channel, LogLevel level, const char* format, va_list args) {
  // Messages are short and formatted on the stack; a longer one (a long file
  // name) gets a block of its own, so that no text is cut.
  char text[1024];
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  if (length >= static_cast<int>(sizeof text)) {
    const size_t size = static_cast<size_t>(length) + 1;
    if (char* whole = static_cast<char*>(std::malloc(size))) {
      std::vsnprintf(whole, size, format, again);
      va_end(again);
      currentSink(channel, level, whole);
      std::free(whole);
      return;
    }
  }
  va_end(again);
  currentSink(channel, level, length < 0 ? "" : text);
}

void Log(LogChannel channel, LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(channel, level, format, args);
  va_end(args);
}
