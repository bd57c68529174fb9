#include "video/vdp_state.h"

#include <algorithm>
#include <vector>

#include "support/machine_config.h"
#include "video/command_access.h"
#include "video/command_engine.h"
#include "video/renderer.h"
#include "video/vdp.h"

namespace {

struct TimingRecord {
  VdpTimingState timing;
  uint8_t blinkForeground, blinkBackground;
};
TimingRecord stagedTiming;

CommandState stagedCommand;

constexpr int StepCount = sizeof CommandSteps / sizeof CommandSteps[0];

int StepIndex(CommandStep step) {
  for (int i = 0; i < StepCount; ++i)
    if (CommandSteps[i] == step) return i + 1;
  return 0;
}

}  // namespace

void SaveVdpTimingState(StateWriter& out) {
  const VdpTimingState& t = vdpTiming;
  out.PutBool(t.displayActive);
  out.PutSigned(t.updateCountdown);
  out.Put8(t.blinkCounter);
  out.Put8(t.blinkPhase);
  out.Put8(t.autofireCounter);
  out.Put8(vdp.blinkForeground);
  out.Put8(vdp.blinkBackground);
}

void ReadVdpTimingState(StateReader& in) {
  TimingRecord& r = stagedTiming;
  r.timing.displayActive = in.GetBool();
  r.timing.updateCountdown = in.GetSignedInRange(0, 255, "frame countdown out of range");
  r.timing.blinkCounter = in.Get8();
  r.timing.blinkPhase = in.Get8() & 1;
  r.timing.autofireCounter = in.Get8() & 7;
  r.blinkForeground = in.Get8() & 0x0F;
  r.blinkBackground = in.Get8() & 0x0F;
}

void ApplyVdpTimingState() {
  vdpTiming = stagedTiming.timing;
  // A file made with fewer frames per screen update than this run shows the
  // next frame at once.
  if (vdpTiming.updateCountdown >= machineConfig.framesPerUpdate) vdpTiming.updateCountdown = 0;
  vdp.blinkForeground = stagedTiming.blinkForeground;
  vdp.blinkBackground = stagedTiming.blinkBackground;
}

void ResetVdpTimingState() {
  VdpTimingReset();
  vdp.blinkForeground = vdp.registers[7] >> 4;
  vdp.blinkBackground = vdp.registers[7] & 0x0F;
}

void SaveCommandEngineState(StateWriter& out) {
  const CommandState& s = commandState;
  out.Put8(static_cast<uint8_t>(StepIndex(s.activeStep)));
  out.PutSigned(s.budget);
  out.Put8(s.command);
  out.Put8(s.logicOp);
  out.Put8(s.colour);
  for (int value : {s.sx, s.sy, s.dx, s.dy, s.nx, s.ny, s.curSx, s.curDx, s.countX, s.stepX, s.stepY, s.rowWidth})
    out.PutSigned(value);
}

void ReadCommandEngineState(StateReader& in) {
  CommandState& s = stagedCommand;
  const uint8_t step = in.Get8();
  if (step > StepCount) in.Fail("unknown command step");
  s.activeStep = step > 0 && step <= StepCount ? CommandSteps[step - 1] : nullptr;
  // A step charges at most a few thousand units beyond the budget.
  s.budget = in.GetSignedInRange(-100000, 100000, "command budget out of range");
  s.command = in.Get8() & 0x0F;
  s.logicOp = in.Get8() & 0x0F;
  s.colour = in.Get8();
  // Coordinates and counts are masked where pixels are addressed; the
  // ranges only keep the counters far from overflowing.
  constexpr int32_t Far = 1 << 20;
  for (int* field : {&s.sx, &s.sy, &s.dx, &s.dy, &s.nx, &s.ny, &s.curSx, &s.curDx, &s.countX})
    *field = in.GetSignedInRange(-Far, Far, "command coordinate out of range");
  s.stepX = in.GetSignedInRange(-8, 8, "command step out of range");
  s.stepY = in.GetSignedInRange(-1, 1, "command step out of range");
  s.rowWidth = in.GetSignedInRange(0, 512, "command row width out of range");
}

void ApplyCommandEngineState() {
  commandState = stagedCommand;
  if (commandState.activeStep)
    vdp.status[2] |= StatusCE;
  else
    vdp.status[2] &= static_cast<uint8_t>(~StatusCE);
}

void ResetCommandEngineState() {
  commandState = CommandState{};
  vdp.status[2] &= static_cast<uint8_t>(~StatusCE);
}

namespace {

std::vector<uint16_t> stagedPicture;

}  // namespace

void SavePictureState(StateWriter& out) {
  const bool present = frameBuffer != nullptr;
  out.PutBool(present);
  if (!present) return;
  out.Put16(static_cast<uint16_t>(screenWidth));
  out.Put16(static_cast<uint16_t>(screenHeight));
  for (int i = 0; i < screenWidth * screenHeight; ++i) out.Put16(frameBuffer[i]);
}

void ReadPictureState(StateReader& in) {
  stagedPicture.clear();
  if (!in.GetBool()) return;
  const int width = in.Get16();
  const int height = in.Get16();
  if (width != screenWidth || height != screenHeight) {
    in.Fail("the picture has another size");
    return;
  }
  stagedPicture.resize(static_cast<size_t>(width) * height);
  for (uint16_t& pixel : stagedPicture) pixel = in.Get16();
}

void ApplyPictureState() {
  if (!frameBuffer || stagedPicture.empty()) return;
  std::copy(stagedPicture.begin(), stagedPicture.end(), frameBuffer);
}
