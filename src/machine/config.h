// The command line, read into the machine configuration record.
#pragma once

#include "support/machine_config.h"

// Sets machineConfig to commandLineBase (the defaults, with the settings
// file's options over them), then reads the arguments after the program name. Returns -1 when the machine may start; 0
// after printing the usage (--help, -h) or the version (--version); 2 after a message on standard error for an unknown
// option, a missing or bad value, or one file name or disk too many.
int ParseCommandLine(int argc, char** argv);

// The --help lines of the machine's options, from the parser's own table.
void PrintMachineOptions();
// The range of a number option ("-ram"), so that the settings file accepts
// what the command line does; false for a name that is no number option.
bool MachineOptionRange(const char* name, long long& minimum, long long& maximum);

// Opens every file the last command line named (cartridges, disks, tape,
// state file; not the defaults) and checks that it can be used as what it
// is named for: a cartridge image with its header, a disk image of a disk's
// size, a state file's header. A state file that does not exist yet is
// accepted when its folder exists: a save creates it. False after printing
// the first one that cannot be opened or used, with the reason, on standard
// error.
bool CheckNamedFiles(const char* program);
