// The command line, read into the machine configuration record.
#pragma once

#include "support/machine_config.h"

// Resets machineConfig to its defaults, then reads the arguments after the
// program name. Messages go to standard output; parsing never fails.
void ParseCommandLine(int argc, char** argv);
