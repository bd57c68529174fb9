// The SCC's part of a state file: waveforms, periods, volumes and phases.
#include "sound/scc.h"
#include "sound/sound.h"
#include "support/state_stream.h"

namespace {

SccSaved staged;
bool stagedPresent;

}  // namespace

void SaveSccState(StateWriter& out) {
  const SccSynth* s = sccSynth;
  out.PutBool(s != nullptr);
  if (!s) return;
  out.Put8(s->deformation);
  out.PutBytes(s->waveform, sizeof s->waveform);
  for (int c = 0; c < 5; ++c)
    for (uint32_t value :
         {s->phase[c], s->period[c], s->volume[c], s->waveOffset[c], s->rotateMask[c], s->phaseStep[c]})
      out.Put32(value);
  for (uint32_t value : {s->channelEnable, s->freqLow8Only, s->freqHigh4Only, s->resetPhaseOnFreq}) out.Put32(value);
}

void ReadSccState(StateReader& in) {
  SccSaved& s = staged;
  stagedPresent = in.GetBool();
  if (!stagedPresent) return;
  s.deformation = in.Get8();
  in.GetBytes(s.waveform, sizeof s.waveform);
  for (int c = 0; c < 5; ++c) {
    s.phase[c] = in.Get32() & 0xFFFFFFF;
    s.period[c] = in.Get32() & 0xFFF;
    s.volume[c] = in.Get32() & 15;
    s.waveOffset[c] = in.Get32() & 31;
    s.rotateMask[c] = in.Get32() & 31;
    s.phaseStep[c] = in.Get32();
  }
  s.channelEnable = in.Get32() & 0xFF;
  s.freqLow8Only = in.Get32() & 1;
  s.freqHigh4Only = in.Get32() & 1;
  s.resetPhaseOnFreq = in.Get32() & 1;
}

void ApplySccState() {
  if (!stagedPresent || !sccSynth) return;
  static_cast<SccSaved&>(*sccSynth) = staged;
  SccRefreshLiveChannels(sccSynth);  // the rest, worked out from the saved fields
}

void ResetSccState() {
  if (sccSynth) SccReset(sccSynth);
}
