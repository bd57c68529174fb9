// vexa: the program, with the SDL 1.2 front end.
#include "frontend/sdl_host.h"
#include "machine/program.h"
#include "support/host.h"

int main(int argc, char** argv) {
  SetHost(&sdlHost);
  return ProgramMain(argc, argv);
}
