// vexa: the program, with the SDL 1.2 front end.
#include <cstdio>

#include "frontend/sdl_host.h"
#include "machine/menu.h"
#include "machine/program.h"
#include "machine/settings_file.h"
#include "support/host.h"
#include "support/log.h"

int main(int argc, char** argv) {
  // Each line (the program's messages, the printer's output) reaches a log
  // file or a pipe as soon as it is complete, as it does on a terminal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Messages go to the standard streams, where a terminal or a launcher's
  // log file takes them: the default sink. The on-screen message is drawn
  // by the machine itself.
  SetLogSink(DefaultLogSink);
  SetHost(&sdlHost);
  settingsFileName = DefaultSettingsFileName();
  // Started from a launcher with nothing to run: the file browser opens.
  browseWhenIdle = true;
  return ProgramMain(argc, argv);
}
