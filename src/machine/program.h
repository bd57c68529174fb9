// The program entry that every front end runs once it has installed its host.
#pragma once

// Parses the command line, opens the front end, runs the machine, shuts down.
// Returns the exit status.
int ProgramMain(int argc, char** argv);
