// What `--help` and `--version` print: the options and the controls of
// both devices.
#pragma once
#include <cstdio>

// The program's version, printed by --version.
extern const char VexaVersion[];

// Prints the usage of `program` (its path as started): the command line,
// every machine option, then `extraOptions` (a front end's own lines, or
// null), then the controls.
void PrintUsage(FILE* stream, const char* program, const char* extraOptions);
// Prints "<program name> <version>" to standard output.
void PrintVersion(const char* program);
// The last part of a program path ("build/vexa" gives "vexa").
const char* ProgramName(const char* program);
