#include "machine/program.h"

#include "machine/config.h"
#include "machine/machine.h"
#include "support/host.h"
#include "video/renderer.h"

int ProgramMain(int argc, char** argv) {
  machineConfig.verbose = 0;
  InstallRenderers();
  ParseCommandLine(argc, argv);
  if (!host->frontEndOpen()) return 1;
  StartMachine();
  StopMachine();
  host->frontEndClose();
  return 0;
}
