#include "machine/config.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "video/renderer.h"

const HostInterface* host = nullptr;

void SetHost(const HostInterface* hostInterface) { host = hostInterface; }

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
