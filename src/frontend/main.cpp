// vexa: the program, with the SDL 1.2 front end.
#include <cstdio>

#include "frontend/sdl_host.h"
#include "machine/program.h"
#include "support/host.h"

int main(int argc, char** argv) {
  // Each line (the program's messages, the printer's output) reaches a log
  // file or a pipe as soon as it is complete, as it does on a terminal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SetHost(&sdlHost);
  return ProgramMain(argc, argv);
}
