// One way out for every message the programs print: a channel says which part
// of the machine speaks, a level says how much it matters, and the host's sink
// decides where the text goes. The format is checked by the compiler.
#pragma once
#include <cstdarg>

enum class LogChannel { Startup, Media, State, Sound, Video, Input, Host, Program };

enum class LogLevel {
  Progress,  // start-up and shut-down steps: standard output, only while verbose
  Info,      // what the user asked to see (printer output, disk changes): standard output
  Error,     // a refusal or failure with its reason: standard error
};

// Receives every message, already formatted. The default sink writes Progress
// (while verbose) and Info to standard output and Error to standard error,
// flushing each; a host installs its own to capture or redirect them.
using LogSink = void (*)(LogChannel channel, LogLevel level, const char* text);

void Log(LogChannel channel, LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogV(LogChannel channel, LogLevel level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// Installs a sink (null: the default one) and returns the one it replaced.
LogSink SetLogSink(LogSink sink);
void DefaultLogSink(LogChannel channel, LogLevel level, const char* text);
