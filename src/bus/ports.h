// The I/O port map and its small devices: PPI, keyboard, clock, printer, kanji.
#pragma once
#include <cstdint>

extern uint8_t keyboardMatrix[16];

uint8_t PortRead(uint16_t port);
void PortWrite(uint16_t port, uint8_t value);
void PpiReset();
// Reset of the port devices: keyboard released, clock select and mode, kanji
// address and counter 0; with resetPpi also the PPI and its port C copy.
void PortsReset(bool resetPpi);
