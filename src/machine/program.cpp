#include "machine/program.h"

#include <string>

#include "cartridge/cartridge.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/menu.h"
#include "machine/settings_file.h"
#include "media/disk.h"
#include "support/host.h"
#include "support/log.h"
#include "support/packed_image.h"
#include "video/renderer.h"

namespace {

// The names the command line gave, replaced by the unpacked copies of the
// packed ones (.gz, .zip) so that every loader reads a plain file.
std::string unpackedNames[2 * MaxDisksPerDrive + 3];

bool UnpackName(const char*& name, ImageKind kind, int index, const char* program) {
  if (!name || (!IsGzipName(name) && !IsZipName(name))) return true;
  std::string error;
  const std::string file = UnpackedImage(name, {}, kind, &error);
  if (file.empty()) {
    Log(LogChannel::Program, LogLevel::Error, "%s: cannot open '%s': %s\n", program, name, error.c_str());
    return false;
  }
  // What was packed must be usable as what the command line names it.
  const std::string problem = kind == ImageKind::Cartridge ? CheckCartridgeImage(file.c_str()).problem
                              : kind == ImageKind::Disk    ? DiskImageProblem(file.c_str())
                                                           : std::string();
  if (!problem.empty()) {
    Log(LogChannel::Program, LogLevel::Error, "%s: cannot use '%s': %s\n", program, name, problem.c_str());
    return false;
  }
  unpackedNames[index] = file;
  name = unpackedNames[index].c_str();
  return true;
}

bool UnpackNamedImages(const char* program) {
  MachineConfig& config = machineConfig;
  int index = 0;
  bool ok = UnpackName(config.cartridgeAFileName, ImageKind::Cartridge, index++, program) &&
            UnpackName(config.cartridgeBFileName, ImageKind::Cartridge, index++, program) &&
            UnpackName(config.tapeFileName, ImageKind::Tape, index++, program);
  for (int i = 0; ok && i < MaxDisksPerDrive && config.diskListA[i]; ++i)
    ok = UnpackName(config.diskListA[i], ImageKind::Disk, index++, program);
  for (int i = 0; ok && i < MaxDisksPerDrive && config.diskListB[i]; ++i)
    ok = UnpackName(config.diskListB[i], ImageKind::Disk, index++, program);
  if (config.diskListA[0]) config.diskAFileName = config.diskListA[0];
  if (config.diskListB[0]) config.diskBFileName = config.diskListB[0];
  return ok;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  machineConfig.verbose = 0;
  InstallRenderers();
  const char* program = argc > 0 ? argv[0] : "vexa";
  commandLineBase = MachineConfig{};
  LoadSettings(settingsFileName, commandLineBase);
  const int parsed = ParseCommandLine(argc, argv);
  if (parsed >= 0) return parsed;
  if (!CheckNamedFiles(program)) return 2;
  if (!UnpackNamedImages(program)) return 2;
  if (machineConfig.cartridgeAFileName) {
    // The game's own settings, under the options the command line gave.
    const MachineConfig given = machineConfig;
    if (ApplyGameSettings(machineConfig.cartridgeAFileName, machineConfig)) {
      if (given.model != commandLineBase.model) machineConfig.model = given.model;
      if (given.mapperTypeA != commandLineBase.mapperTypeA) machineConfig.mapperTypeA = given.mapperTypeA;
      if (given.msxMusicEnabled != commandLineBase.msxMusicEnabled)
        machineConfig.msxMusicEnabled = given.msxMusicEnabled;
      if (given.msxAudioEnabled != commandLineBase.msxAudioEnabled)
        machineConfig.msxAudioEnabled = given.msxAudioEnabled;
    }
  }
  runStartConfig = machineConfig;
  if (!host->frontEndOpen()) return 1;
  int started;
  bool saved;
  do {
    restartRequested = false;
    started = StartMachine();
    saved = StopMachine();
  } while (started == StartRan && restartRequested);
  host->frontEndClose();
  if (started == StartFailed) return 1;
  if (started == StartRefused) return 2;
  return saved ? 0 : 3;
}
