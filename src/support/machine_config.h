// Machine configuration: the one record built from the command line.
#pragma once
#include <cstdint>

enum MachineModel : uint8_t { ModelMsx = 0, ModelMsx2 = 1, ModelMsx2Plus = 2 };

constexpr int MaxDisksPerDrive = 32;

// Which button table a joystick of the host follows: chosen from what SDL
// reports about the device, or forced with -joystick.
enum JoystickTable : uint8_t { JoystickTableAuto = 0, JoystickTableGp2x = 1, JoystickTablePad = 2 };

struct MachineConfig {
  uint8_t model = ModelMsx2Plus;
  int32_t ramPages = 16;
  int32_t vramPages = 8;
  uint8_t mapperTypeA = 7;
  uint8_t mapperTypeB = 7;
  uint8_t joystickTypeA = 1;
  uint8_t joystickTypeB = 0;
  int32_t cyclesPerLine = 228;
  int32_t cyclesPerFrame = 59736;
  uint8_t framesPerUpdate = 2;
  uint8_t verbose = 0;
  uint8_t autoFire = 0;
  int32_t msxMusicEnabled = 0;
  int32_t msxAudioEnabled = 0;
  int32_t stereoEnabled = 0;
  int32_t audioBufferSamples = 512;
  int32_t filterMode = 0;
  int32_t windowScale = 0;  // 1-4 host pixels per MSX pixel; 0: chosen from the screen
  int32_t fullScreen = 0;
  uint8_t joystickTable = JoystickTableAuto;
  uint8_t sccCartridge = 0;    // an SCC sound cartridge in slot B: 1 -scc, 2 -sccplus (SCC-I)
  uint8_t fmPacCartridge = 0;  // -fmpac: the FM-PAC in slot B (A when B is taken)
  uint8_t z80PlainTiming = 0;  // -z80 plain: no M1 wait (the MSX's processor waits once per M1 cycle)
  const char* stateFileName = nullptr;
  const char* tapeFileName = "DEFAULT.CAS";
  const char* fontFileName = "DEFAULT.FNT";
  const char* diskAFileName = "DRIVEA.DSK";
  const char* diskBFileName = "DRIVEB.DSK";
  const char* cartridgeAFileName = "CARTA.ROM";
  const char* cartridgeBFileName = "CARTB.ROM";
  const char* diskListA[MaxDisksPerDrive + 1] = {"DRIVEA.DSK", nullptr};
  const char* diskListB[MaxDisksPerDrive + 1] = {"DRIVEB.DSK", nullptr};
};

extern MachineConfig machineConfig;
// The record the command line starts from: the defaults with the settings
// file's options over them, so that the command line overrides the file.
extern MachineConfig commandLineBase;

// Display name of a model: "MSX", "MSX2" or "MSX2+".
const char* ModelName(uint8_t model);
