#include "bus/ports.h"

#include <cstring>

// Placeholder until the port map lands.
uint8_t keyboardMatrix[16];

uint8_t PortRead(uint16_t) { return 0xFF; }
void PortWrite(uint16_t, uint8_t) {}
void PpiReset() {}
void PortsReset(bool resetPpi) {
  if (resetPpi) PpiReset();
  std::memset(keyboardMatrix, 0xFF, sizeof keyboardMatrix);
}
