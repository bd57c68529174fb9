// What `--help` and `--version` print: the options and the controls of
// both devices.
#pragma once

// The program's version, printed by --version.
extern const char VexaVersion[];

// Prints the usage of `program` (its path as started) to standard output:
// the command line, every machine option, then a front end's own lines
// (`printExtraOptions`, or null), then the controls.
void PrintUsage(const char* program, void (*printExtraOptions)());
// Prints "<program name> <version>" to standard output.
void PrintVersion(const char* program);
// The last part of a program path ("build/vexa" gives "vexa").
const char* ProgramName(const char* program);
// One option's --help line: `name` in the left column, `help` beside it;
// each line end in `help` continues under the text.
void PrintOptionHelp(const char* name, const char* help);
