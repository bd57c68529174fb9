// The PSG's part of a state file: registers, counters, envelope and noise.
#include "sound/psg.h"
#include "sound/sound.h"
#include "support/state_stream.h"

namespace {

PsgSaved staged;
bool stagedPresent;

}  // namespace

void SavePsgState(StateWriter& out) {
  const PsgSynth* p = psgSynth;
  out.PutBool(p != nullptr);
  if (!p) return;
  out.PutBytes(p->registers, sizeof p->registers);
  for (int k = 0; k < 3; ++k) {
    for (int32_t value : {p->toneCounter[k], p->levelCode[k], p->tonePeriod[k], p->toneOutput[k], p->toneDisabled[k],
                          p->noiseDisabled[k]})
      out.PutSigned(value);
  }
  out.Put32(p->tickFraction);
  out.PutSigned(p->envelopeStep);
  for (uint32_t value : {p->envelopeRunning, p->envelopeDecaying, p->envelopeContinue, p->envelopeAlternate})
    out.Put32(value);
  for (int32_t value : {p->envelopePeriod, p->envelopeCounter, p->noiseShift, p->noiseCounter, p->noisePeriod})
    out.PutSigned(value);
}

void ReadPsgState(StateReader& in) {
  PsgSaved& p = staged;
  stagedPresent = in.GetBool();
  if (!stagedPresent) return;
  in.GetBytes(p.registers, sizeof p.registers);
  for (int k = 0; k < 3; ++k) {
    for (int32_t* field : {&p.toneCounter[k], &p.levelCode[k], &p.tonePeriod[k], &p.toneOutput[k], &p.toneDisabled[k],
                           &p.noiseDisabled[k]})
      *field = in.GetSigned();
  }
  p.tickFraction = in.Get32() & 0xFFFFFF;
  p.envelopeStep = in.GetSignedInRange(0, 31, "PSG envelope step out of range");
  for (uint32_t* field : {&p.envelopeRunning, &p.envelopeDecaying, &p.envelopeContinue, &p.envelopeAlternate})
    *field = in.Get32() & 1;
  for (int32_t* field : {&p.envelopePeriod, &p.envelopeCounter, &p.noiseShift, &p.noiseCounter, &p.noisePeriod})
    *field = in.GetSigned();
}

void ApplyPsgState() {
  // The volume table is the sound output's choice and stays.
  if (stagedPresent && psgSynth) static_cast<PsgSaved&>(*psgSynth) = staged;
}

void ResetPsgState() {
  if (psgSynth) PsgReset(psgSynth);
}
