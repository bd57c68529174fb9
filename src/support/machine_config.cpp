#include "support/machine_config.h"

MachineConfig machineConfig;
MachineConfig commandLineBase;

const char* ModelName(uint8_t model) {
  static const char* const names[] = {"MSX", "MSX2", "MSX2+"};
  return model < 3 ? names[model] : names[2];
}
