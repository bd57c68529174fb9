// The I/O port map and its small devices: PPI, keyboard, clock, printer, kanji.
#pragma once
#include <cstdint>
#include <ctime>

extern uint8_t keyboardMatrix[16];

uint8_t PortRead(uint16_t port);
void PortWrite(uint16_t port, uint8_t value);
void PpiReset();
// Reset of the port devices: keyboard released, clock select and mode, kanji
// address and counter 0; with resetPpi also the PPI and its port C copy.
void PortsReset(bool resetPpi);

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

// The PSG port record: byte 70 is the register selected through port 0xA0,
// byte 15 the image of PSG register 15 that the joystick read uses.
constexpr int PsgShadowSize = 84;
constexpr int PsgSelectedRegister = 70;
constexpr int PsgRegister15Image = 15;
extern uint8_t psgShadow[PsgShadowSize];

// The OPLL port record: byte 153 is the register selected through port 0x7C.
constexpr int OpllPortsSize = 156;
constexpr int OpllAddressByte = 153;
extern uint8_t opllPorts[OpllPortsSize];

// The clock chip: selected register, mode register 13, and its time source.
extern uint8_t rtcRegister;
extern uint8_t rtcMode;
uint8_t RtcRead(int reg);
void RtcWrite(int reg, uint8_t value);
// Fixes the clock's local time for deterministic runs; the text is
// YYYY-MM-DDTHH:MM:SS with a year 1980-2079. False when it is not a valid time.
bool RtcFixTime(const char* text);
// Back to the host's local time.
void RtcFollowHostTime();

// The kanji ROM ports.
extern uint32_t kanjiAddress;  // 17 bits
extern uint8_t kanjiCounter;   // 0-31
