// The V9938 command engine behind R#32-R#46 and S#2-S#9.
//
// Commands run only in the bitmap modes 5 to 8 and address VRAM from its
// start. Time is counted in work units: every step of a command charges its
// cost from `budget`, and the scanline handler refills the budget once a line.
#pragma once
#include <cstdint>

using CommandStep = void (*)();

struct CommandState {
  int32_t budget = 1;                  // work units left to the running command
  CommandStep activeStep = nullptr;    // step routine of the running command, or none
  uint8_t command = 0;                 // R#46 bits 7-4 of the last start
  uint8_t logicOp = 0;                 // R#46 bits 3-0 of the last start
  uint8_t colour = 0;                  // CL: R#44 at the start
  int sx = 0, sy = 0, dx = 0, dy = 0;  // source and destination; sy, dy advance per row
  int nx = 0, ny = 0;                  // width (bytes for the byte commands) and rows left
  int stepX = 0, stepY = 0;            // per step: +-1 pixel or +-pixels per byte; +-1 row
  int curSx = 0, curDx = 0;            // running x; LINE: error term and step counter
  int countX = 0;                      // steps left in this row; SRCH: the EQ flag
  int rowWidth = 0;                    // screen width of the mode, end-of-row test
};

extern CommandState commandState;

// Command codes (R#46 bits 7-4).
enum CommandCode : uint8_t {
  CmdAbrt = 0,
  CmdPoint = 4,
  CmdPset = 5,
  CmdSrch = 6,
  CmdLine = 7,
  CmdLmmv = 8,
  CmdLmmm = 9,
  CmdLmcm = 10,
  CmdLmmc = 11,
  CmdHmmv = 12,
  CmdHmmm = 13,
  CmdYmmm = 14,
  CmdHmmc = 15,
};

// Status bits driven by the engine.
constexpr uint8_t StatusCE = 0x01;  // S#2: command executing
constexpr uint8_t StatusBD = 0x10;  // S#2: SRCH found the colour
constexpr uint8_t StatusTR = 0x80;  // S#2: transfer ready

// Write of R#46, before the value is stored.
void CommandStart(uint8_t value);
// Write of R#44.
void CommandWriteColour(uint8_t value);
// Read of S#7; the result goes into S#7 and R#44.
uint8_t CommandReadColour();
// Units the tick hands out per scan line.
constexpr int32_t LineBudget = 12500;

// Runs the active command's step, if a command runs (the tick's rare part).
void CommandRunStep();
// Once per scan line, at the start of each horizontal retrace. Inline, as
// mostly no command runs. Unused units are not saved beyond one line's
// worth; a debt carries over.
inline void CommandTick() {
  CommandState& s = commandState;
  s.budget = s.budget > 0 ? LineBudget : s.budget + LineBudget;
  if (s.budget > 0 && s.activeStep) CommandRunStep();
}
