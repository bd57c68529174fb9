// The I/O port map: dispatches the processor's port accesses to the devices.
#pragma once
#include <cstdint>

#include "devices/joystick.h"
#include "devices/kanji.h"
#include "devices/ppi.h"
#include "devices/printer.h"
#include "devices/rtc.h"

// The processor's port hooks themselves: the machine installs them as they are.
uint8_t PortRead(uint8_t port);
void PortWrite(uint8_t port, uint8_t value);
// Reset of the port devices: keyboard released, clock select and mode, kanji
// address and counter 0; with resetPpi also the PPI and its port C copy.
void PortsReset(bool resetPpi);

// The PSG port record: byte 70 is the register selected through port 0xA0,
// byte 15 the image of PSG register 15 that the joystick read uses (written
// through port 0xA1, read back whole, 0 after a reset).
constexpr int PsgShadowSize = 84;
constexpr int PsgSelectedRegister = 70;
constexpr int PsgRegister15Image = 15;
extern uint8_t psgShadow[PsgShadowSize];

// The OPLL port record: byte 153 is the register selected through port 0x7C.
constexpr int OpllPortsSize = 156;
constexpr int OpllAddressByte = 153;
extern uint8_t opllPorts[OpllPortsSize];
