// The headless host: no window, no pacing, no sound device. Frames and sound
// are captured for tests, benchmarks and scripted runs.
#pragma once
#include <cstdint>

#include "machine/host.h"

struct HeadlessOptions {
  long frames = -1;       // stop after this many emulated frames; -1: never
  bool bench = false;     // print frames, wall seconds and real-time multiple
  const char* wavFile = nullptr;  // capture the mixed sound here
};

extern HeadlessOptions headlessOptions;
extern const HostInterface headlessHost;
// Emulated frames so far (counted at every input poll, once per frame).
extern long headlessFrameCount;

// Removes the headless runner's own "--" options from argv, filling
// headlessOptions; returns the new argc, or -1 after printing a message.
int TakeHeadlessOptions(int argc, char** argv);
// Runs the whole program headless; returns the exit status.
int HeadlessMain(int argc, char** argv);
