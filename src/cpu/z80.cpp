#include "cpu/z80.h"

#include "bus/memory.h"
#include "video/vdp.h"

// Placeholder loop until the instruction set lands: every opcode is a NOP.
Z80State z80;

void ProcessorReset(Z80State& s) {
  s.af.word = s.bc.word = s.de.word = s.hl.word = s.ix.word = s.iy.word = s.pc.word = 0;
  s.altAf.word = s.altBc.word = s.altDe.word = s.altHl.word = 0;
  s.sp.word = 0xF000;
  s.interruptState = 0;
  s.regI = 0;
  s.cyclesLeft = s.sliceLength;
  s.pendingInterrupt = RequestNone;
}

void ProcessorInterrupt(Z80State&, uint16_t) {}

uint16_t ProcessorRun(Z80State& s) {
  for (;;) {
    (void)MemoryRead(s.pc.word++);
    s.cyclesLeft -= 4;
    if (s.cyclesLeft > 0) continue;
    uint16_t request = VdpScanline(s);
    s.cyclesLeft += s.sliceLength;
    if (request == RequestQuit) return s.pc.word;
  }
}
