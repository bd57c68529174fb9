// The 8255 PPI: three ports with latches, a control word, and the outputs
// that the slot register (port A) and the keyboard row select (port C) use.
#include "devices/ppi.h"

#include "memory/memory.h"

uint8_t keyboardMatrix[16];
PpiState ppi;
uint8_t ppiPortCOutput;

namespace {

void RecomputeOutputs() {
  const uint8_t control = ppi.control;
  ppi.outputA = control & 0x10 ? 0 : ppi.latchA;
  ppi.outputB = control & 0x02 ? 0 : ppi.latchB;
  ppi.outputC =
      static_cast<uint8_t>((control & 0x01 ? 0 : ppi.latchC & 0x0F) | (control & 0x08 ? 0 : ppi.latchC & 0xF0));
}

}  // namespace

void PpiWrite(int port, uint8_t value) {
  switch (port & 3) {
    case 0: ppi.latchA = value; break;
    case 1: ppi.latchB = value; break;
    case 2: ppi.latchC = value; break;
    default:
      if (value & 0x80) {
        ppi.control = value;
      } else {
        const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
        if (value & 1)
          ppi.latchC |= bit;
        else
          ppi.latchC &= static_cast<uint8_t>(~bit);
      }
      break;
  }
  RecomputeOutputs();
}

uint8_t PpiRead(int port) {
  const uint8_t control = ppi.control;
  switch (port & 3) {
    case 0: return control & 0x10 ? ppi.inputA : ppi.latchA;
    case 1: return control & 0x02 ? ppi.inputB : ppi.latchB;
    case 2:
      return static_cast<uint8_t>(((control & 0x01 ? ppi.inputC : ppi.latchC) & 0x0F) |
                                  ((control & 0x08 ? ppi.inputC : ppi.latchC) & 0xF0));
    default: return control;
  }
}

void PpiReset() {
  ppi = PpiState{};
  ppi.control = 0x9B;
}

uint8_t PpiPortRead(int port) {
  ppi.inputB = keyboardMatrix[ppi.outputC & 0x0F];
  return PpiRead(port);
}

void PpiPortWrite(int port, uint8_t value) {
  PpiWrite(port, value);
  if (ppi.outputC != ppiPortCOutput) ppiPortCOutput = ppi.outputC;
  if (ppi.outputA != primarySlotRegister) SetPrimarySlots(ppi.outputA);
}
