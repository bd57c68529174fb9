// One way out for every message the programs print: a channel says which part
// of the machine speaks, a level says how much it matters, and the host's sink
// decides where the text goes. The format is checked by the compiler.
#pragma once
#include <cstdarg>

enum class LogChannel {
  Startup,    // start-up and shut-down steps: system ROMs, memory, save files
  Media,      // cartridges, disks and the tape: loading, changing, each request
  State,      // state files: saving, loading, refusals
  Sound,      // the sound chips and the audio device
  Video,      // the VDP and the picture
  Input,      // buttons, keys and the actions they start
  Host,       // the front end: screen, window, screenshots, the runner's figures
  Program,    // the program as a whole: its command line and the files it names
  Processor,  // the Z80: undefined instructions, when asked for
};

enum class LogLevel {
  Progress,  // start-up and shut-down steps: standard output, only while verbose
  Trace,     // each disk and tape request: standard output, only while verbose bit 2 is set
  Info,      // what the user asked to see (disk changes, a screenshot's name): standard output
  Report,    // figures a runner was asked for (--bench): standard error, apart from the program's output
  Error,     // a refusal or failure with its reason: standard error
};

// Receives every message, already formatted and whole. The default sink
// writes Progress (while verbose), Trace (while verbose bit 2 is set) and Info
// to standard output, Report and Error to standard error, flushing each; a
// host installs its own to capture or redirect them.
using LogSink = void (*)(LogChannel channel, LogLevel level, const char* text);

void Log(LogChannel channel, LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogV(LogChannel channel, LogLevel level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// Installs a sink (null: the default one) and returns the one it replaced.
LogSink SetLogSink(LogSink sink);
void DefaultLogSink(LogChannel channel, LogLevel level, const char* text);
