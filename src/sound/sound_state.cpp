#include "sound/sound.h"
#include "support/state_stream.h"

namespace {

SoundClock staged;

}  // namespace

void SaveSoundClockState(StateWriter& out) {
  out.Put64(soundClock.sliceStartCycle);
  out.Put64(soundClock.nextSampleCycle);
  out.Put32(soundClock.nextSampleFraction);
}

void ReadSoundClockState(StateReader& in) {
  staged.sliceStartCycle = in.Get64();
  staged.nextSampleCycle = in.Get64();
  staged.nextSampleFraction = in.Get32();
  // The fraction counts in parts of the sample rate. At a slice end the next
  // sample falls within a sample period of the slice start; far from it, the
  // next catch-up would render for minutes.
  if (soundSampleRate > 0 && staged.nextSampleFraction >= static_cast<uint32_t>(soundSampleRate))
    in.Fail("sound clock fraction out of range");
  const uint64_t near = SoundChipClock;
  if (staged.nextSampleCycle > staged.sliceStartCycle + near || staged.nextSampleCycle + near < staged.sliceStartCycle)
    in.Fail("sound clock out of range");
}

// The loaded clock owes nothing yet: it was saved with every sample rendered.
void ApplySoundClockState() {
  soundClock = staged;
  soundOwedCycle = 0;
  if (soundRunCycle != UINT64_MAX) soundRunCycle = soundClock.nextSampleCycle;
}
