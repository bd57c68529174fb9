#include "media/bios_traps.h"

#include "support/machine_config.h"

bool MediaMessagesOn() { return machineConfig.verbose & 4; }
