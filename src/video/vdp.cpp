#include "video/vdp.h"

#include "machine/config.h"

// Placeholder until the VDP lands.
VdpState vdp;

void VdpWriteRegister(int reg, uint8_t value) { vdp.registers[reg & 63] = value; }
uint8_t VdpReadStatus() { return vdp.status[vdp.registers[15] & 15]; }
void VdpRecomputeTables() {}
void VdpReset() { vdp.screenMode = 0; }
