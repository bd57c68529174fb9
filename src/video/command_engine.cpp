// Command engine state, per-mode tables and the four ways in: the writes of
// R#46 and R#44, the read of S#7 and the per-line tick.
#include "video/command_engine.h"

#include "video/command_access.h"

CommandState commandState;

// Modes 5, 6, 7 and 8.
const CommandGeometry CommandGeometries[4] = {
    {2, 1, 4, 256, 0x0F, 7, 0x3FF, 0xFF},
    {4, 2, 2, 512, 0x03, 7, 0x3FF, 0x1FF},
    {2, 1, 4, 512, 0x0F, 8, 0x1FF, 0x1FF},
    {1, 0, 8, 256, 0xFF, 8, 0x1FF, 0xFF},
};

// Units per step, by family and by 4 x PAL + 2 x sprites off + display on.
const int32_t CommandCosts[7][8] = {
    {439, 549, 439, 531, 366, 439, 366, 427},       // HMMV, HMMC
    {586, 952, 586, 610, 488, 720, 488, 500},       // YMMM
    {818, 1111, 818, 854, 684, 879, 684, 708},      // HMMM
    {873, 1135, 873, 1056, 732, 909, 732, 854},     // LMMV, LMCM, LMMC
    {1160, 1599, 1160, 1172, 964, 1257, 964, 977},  // LMMM
    {1063, 1259, 1063, 1161, 904, 1026, 904, 953},  // LINE
    {818, 1025, 818, 830, 696, 854, 696, 684},      // SRCH
};

namespace {

int RegisterWord(int low) { return vdp.registers[low] + 256 * vdp.registers[low + 1]; }

// Runs the active step once. A command whose mode has left the bitmap modes
// ends here without touching VRAM.
void RunActiveStep() {
  if (!commandState.activeStep) return;
  if (!CommandModeValid()) {
    CommandFinish();
    return;
  }
  commandState.activeStep();
}

}  // namespace

void CommandStart(uint8_t value) {
  if (!CommandModeValid()) return;
  const uint8_t code = value >> 4;
  if (code >= 1 && code <= 3) return;  // no such command: nothing changes
  CommandState& s = commandState;
  const CommandGeometry& g = CurrentGeometry();
  uint8_t* r = vdp.registers;
  s.command = code;
  const bool byteCommand = code >= CmdHmmv;
  if (!byteCommand && code != CmdAbrt) {
    r[44] &= g.colourMask;
    vdp.status[7] = r[44];
  }
  switch (code) {
    case CmdAbrt: CommandFinish(); return;
    case CmdPoint:
      vdp.status[7] = ReadPixel(g, RegisterWord(32), RegisterWord(34));
      r[44] = vdp.status[7];
      CommandFinish();
      return;
    case CmdPset:
      CommandFinish();
      WritePixel(g, RegisterWord(36), RegisterWord(38), r[44], value & 15);
      return;
    default: break;
  }
  s.activeStep = CommandSteps[code - CmdSrch];
  s.rowWidth = g.width;
  s.stepY = (r[45] & 0x08) ? -1 : 1;
  s.logicOp = value & 15;
  s.sx = RegisterWord(32) & 0x1FF;
  s.sy = RegisterWord(34) & 0x3FF;
  s.dx = RegisterWord(36) & 0x1FF;
  s.dy = RegisterWord(38) & 0x3FF;
  s.ny = RegisterWord(42) & 0x3FF;
  s.colour = r[44];
  const int nx = RegisterWord(40) & 0x3FF;
  const int stepX = byteCommand ? g.pixelsPerByte : 1;
  s.stepX = (r[45] & 0x04) ? -stepX : stepX;
  s.nx = byteCommand ? nx / g.pixelsPerByte : nx;
  if (code == CmdLine) {
    s.curDx = 0;
    s.curSx = (s.nx - 1) >> 1;
  } else {
    s.curSx = s.sx;
    s.curDx = s.dx;
    s.countX = code == CmdSrch ? (r[45] >> 1) & 1 : s.nx;
  }
  vdp.status[2] |= StatusCE;
  if (s.budget > 0) RunActiveStep();
}

void CommandWriteColour(uint8_t value) {
  vdp.status[2] &= static_cast<uint8_t>(~StatusTR);
  vdp.status[7] = value;
  vdp.registers[44] = value;
  if (commandState.budget > 0) RunActiveStep();
}

uint8_t CommandReadColour() {
  vdp.status[2] &= static_cast<uint8_t>(~StatusTR);
  if (commandState.budget > 0) RunActiveStep();
  return vdp.registers[44];
}

void CommandRunStep() { RunActiveStep(); }
