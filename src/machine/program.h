// The program entry that every front end runs once it has installed its host.
#pragma once

// Parses the command line, checks the files it names, opens the front end,
// runs the machine, shuts down. Returns the exit status: 0 after a run (or
// --help, --version), 1 when the front end or the machine cannot start (a
// missing system ROM), 2 for a bad command line or a named file that cannot
// be opened or used (nothing runs then), 3 after a run whose save files
// (CMOS.ROM, GMASTER2.RAM) could not be written at shut-down.
int ProgramMain(int argc, char** argv);
