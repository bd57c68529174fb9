#include <cstring>

#include "devices/rtc.h"
#include "support/state_stream.h"

namespace {

uint8_t stagedCmos[CmosSize];
RtcPosition stagedPosition;

}  // namespace

void SaveClockState(StateWriter& out) {
  out.PutBytes(cmos, sizeof cmos);
  const RtcPosition position = RtcGetPosition();
  out.Put64(static_cast<uint64_t>(position.startSeconds));
  out.Put64(position.elapsedCycles);
}

void ReadClockState(StateReader& in) {
  in.GetBytes(stagedCmos, sizeof stagedCmos);
  stagedPosition.startSeconds = static_cast<int64_t>(in.Get64());
  stagedPosition.elapsedCycles = in.Get64();
  // Years 1900-2199 and a few thousand years of running: the calendar's
  // arithmetic stays far from overflowing.
  constexpr int64_t kEarliest = -2208988800, kLatest = 7258118400;
  constexpr uint64_t kLongestRun = uint64_t{1} << 52;
  if (stagedPosition.startSeconds < kEarliest || stagedPosition.startSeconds > kLatest ||
      stagedPosition.elapsedCycles > kLongestRun)
    in.Fail("clock time out of range");
}

void ApplyClockState() {
  // Clock memory that the state changes is written back at shut-down.
  if (std::memcmp(cmos, stagedCmos, sizeof cmos) != 0) cmosDirty = true;
  std::memcpy(cmos, stagedCmos, sizeof cmos);
  RtcSetPosition(stagedPosition);
}
