// The 8255 PPI and the keyboard matrix that its port B reads.
#pragma once
#include <cstdint>

// One byte per keyboard row, a 0 bit = pressed; port C's low nibble selects
// the row that port B reads.
extern uint8_t keyboardMatrix[16];

// The 8255, in the byte order that state files keep.
struct PpiState {
  uint8_t latchA, latchB, latchC;
  uint8_t control;
  uint8_t outputA, outputB, outputC;
  uint8_t inputA, inputB, inputC;
};
static_assert(sizeof(PpiState) == 10);

extern PpiState ppi;
extern uint8_t ppiPortCOutput;  // remembered port C output

void PpiWrite(int port, uint8_t value);
uint8_t PpiRead(int port);
void PpiReset();

// Accesses through ports 0xA8-0xAB (port 0-3): a read of port B reads the
// keyboard row that port C selects; port A's output is the primary slot
// register.
uint8_t PpiPortRead(int port);
void PpiPortWrite(int port, uint8_t value);

// The keyboard rows' part of a state file (ppi_state.cpp); the PPI itself is
// in the base blocks.
class StateWriter;
class StateReader;
void SaveKeyboardState(StateWriter& out);
void ReadKeyboardState(StateReader& in);
void ApplyKeyboardState();
void ResetKeyboardState();  // every key released
