#include <cstring>

#include "devices/rtc.h"
#include "support/state_stream.h"

namespace {

uint8_t stagedCmos[CmosSize];

}  // namespace

void SaveClockState(StateWriter& out) { out.PutBytes(cmos, sizeof cmos); }

void ReadClockState(StateReader& in) { in.GetBytes(stagedCmos, sizeof stagedCmos); }

void ApplyClockState() {
  // Clock memory that the state changes is written back at shut-down.
  if (std::memcmp(cmos, stagedCmos, sizeof cmos) != 0) cmosDirty = true;
  std::memcpy(cmos, stagedCmos, sizeof cmos);
}
