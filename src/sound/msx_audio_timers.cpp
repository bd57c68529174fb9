// MSX-AUDIO interval timers: counted in processor cycles (the chip and the
// processor share the 3.58 MHz clock), so they run in emulated time and the
// same run always raises their flags at the same instruction.
#include "sound/msx_audio.h"
#include "sound/msx_audio_internal.h"

namespace {

// One count of timer 1 is 80 us (288 clocks), of timer 2 320 us (1152 clocks).
constexpr uint32_t kCyclesPerCount[2] = {288, 1152};
constexpr uint8_t kTimerFlag[2] = {0x40, 0x20};

// A timer counts up from its preset and overflows after 256 - preset counts.
uint32_t Period(const MsxAudioTimers& t, int n) { return (256u - t.preset[n]) * kCyclesPerCount[n]; }

}  // namespace

void MsxAudioWriteTimerRegister(MsxAudioTimers* t, uint8_t reg, uint8_t value) {
  if (reg == 0x02 || reg == 0x03) {
    // A running timer takes the new preset at its next overflow.
    t->preset[reg - 0x02] = value;
    return;
  }
  for (int n = 0; n < 2; ++n) {
    const bool start = value & (1 << n);
    if (start && !(t->started & (1 << n))) t->cyclesLeft[n] = Period(*t, n);
  }
  t->started = value & 0x03;
}

void MsxAudioAdvanceTimers(MsxAudioSynth* s, uint32_t cycles) {
  MsxAudioTimers& t = s->timers;
  if (!t.started) return;
  for (int n = 0; n < 2; ++n) {
    if (!(t.started & (1 << n))) continue;
    uint32_t left = cycles;
    while (left >= t.cyclesLeft[n]) {
      left -= t.cyclesLeft[n];
      t.cyclesLeft[n] = Period(t, n);
      MsxAudioSetStatusFlags(s, kTimerFlag[n]);
    }
    t.cyclesLeft[n] -= left;
  }
}
