// The headless host: no window, no pacing, no sound device. Frames and sound
// are captured for tests, benchmarks and scripted runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devices/msx_keyboard.h"
#include "support/host.h"

// GP2X buttons held from emulated frame `frame` for `length` frames. They are
// pressed in the order given and released in the reverse order, so that a
// shifted press (R+A) is also released as a shifted one.
struct ButtonPress {
  long frame = 0;
  long length = 0;
  std::vector<int> buttons;
};

// A state file loaded into the running machine at the input poll that
// reaches emulated frame `frame` (the poll where --save-state of a run of
// that many frames saves).
struct StateLoad {
  long frame = 0;
  std::string fileName;
};

// MSX keys held from emulated frame `frame` for `length` frames, by --key and
// by each character of --type.
struct KeyPress {
  long frame = 0;
  long length = 0;
  std::vector<MsxKeyPosition> keys;
};

// The host mouse at emulated frame `frame`: moved by dx, dy (right and down
// positive) and its buttons as `buttons` says (bit 0 left, bit 1 right) from
// then on.
struct MouseMotion {
  long frame = 0;
  long dx = 0, dy = 0;
  long buttons = 0;
};

// --type holds each character's keys for TypeHoldFrames, then leaves them up
// for TypeGapFrames, so that the BIOS sees every press, repeated ones too.
constexpr long TypeHoldFrames = 3;
constexpr long TypeGapFrames = 3;

struct HeadlessOptions {
  long frames = -1;            // stop after this many emulated frames; -1: never
  bool bench = false;          // print frames, seconds, real-time multiple and memory
  std::string screenshotFile;  // the last shown frame, as PNG; empty: none
  long screenshotEvery = 0;    // every K-th shown frame into screenshotFolder; 0: none
  std::string screenshotFolder;
  std::vector<ButtonPress> presses;
  std::vector<KeyPress> keyPresses;
  std::vector<MouseMotion> mouseMotions;
  std::string dumpFile;       // machine dump at the end of a --frames run; empty: none
  std::string saveStateFile;  // state saved when the run ends; empty: none
  std::vector<StateLoad> stateLoads;
  std::string wavFile;           // the mixed sound as WAV; empty: none
  bool onlyInformation = false;  // --help or --version printed: nothing runs
};

extern HeadlessOptions headlessOptions;
extern const HostInterface headlessHost;
// Emulated frames so far (counted at every input poll, once per frame).
extern long headlessFrameCount;
// Screen updates so far, and the picture of the last one.
extern long headlessShownCount;
extern uint16_t headlessScreen[320 * 240];

// One row per "--" option of the headless runner; the parser and --help
// read it. A row with a `number` field takes one base-10 value of at least
// `minimum` into it; any other row's `take` gets the option's values
// (valueCount of them) and returns false after printing a message with
// HeadlessOptionError. To add an option, add a field above and a row to the
// table in headless_options.cpp.
struct HeadlessOption {
  const char* name;
  int valueCount;
  const char* valueText;  // what the values are, for the missing-value and bad-number messages
  bool (*take)(char** values);
  long HeadlessOptions::*number = nullptr;
  long minimum = 0;
  const char* helpName = nullptr;  // the left column of --help; null: not listed there
  const char* help = nullptr;      // a line end continues under the text
};
extern const HeadlessOption headlessOptionTable[];
extern const int headlessOptionCount;

// Prints "vexa-headless: <message>" to standard error; returns false.
bool HeadlessOptionError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Base-10 whole number of at least `minimum`, and nothing else.
bool ParseNumber(const char* text, long minimum, long& value);
// Names joined with + ("R+A") into GP2X button numbers.
bool ParseButtons(const char* text, std::vector<int>& buttons);

// MSX key names joined with + ("SHIFT+A") into matrix positions.
bool ParseKeys(const char* text, const char* whole, std::vector<MsxKeyPosition>& keys);
// The key presses that type `text` from `frame` on; false after a message
// when a character has no key.
bool TypeText(long frame, const char* text, std::vector<KeyPress>& presses);

// Removes the headless runner's own "--" options from argv, filling
// headlessOptions; returns the new argc, 0 after --help, -h or --version
// (nothing is to run), or -1 after printing a message.
int TakeHeadlessOptions(int argc, char** argv);
// Runs the whole program headless; returns the exit status.
int HeadlessMain(int argc, char** argv);
