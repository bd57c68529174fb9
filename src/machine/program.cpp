#include "machine/program.h"

#include "machine/config.h"
#include "machine/machine.h"
#include "support/host.h"
#include "video/renderer.h"

int ProgramMain(int argc, char** argv) {
  machineConfig.verbose = 0;
  InstallRenderers();
  const int parsed = ParseCommandLine(argc, argv);
  if (parsed >= 0) return parsed;
  if (!CheckNamedFiles(argc > 0 ? argv[0] : "vexa")) return 2;
  if (!host->frontEndOpen()) return 1;
  const int started = StartMachine();
  const bool saved = StopMachine();
  host->frontEndClose();
  if (started == StartFailed) return 1;
  if (started == StartRefused) return 2;
  return saved ? 0 : 3;
}
