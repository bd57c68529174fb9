#include "machine/machine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cartridge/cartridge.h"
#include "cpu/z80.h"
#include "devices/mouse.h"
#include "machine/menu.h"
#include "machine/state_actions.h"
#include "machine/state_file.h"
#include "machine/trap_table.h"
#include "machine/user_input.h"
#include "media/disk.h"
#include "media/dos_kernel.h"
#include "media/tape.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "sound/sound.h"
#include "support/packed_image.h"
#include "video/vdp.h"

uint8_t* fontData;

namespace {

// Default clock memory: block 2 registers 4 to 8 hold the screen settings.
void DefaultCmos() {
  std::memset(cmos, 0, sizeof cmos);
  const uint8_t block2[5] = {0x28, 0x50, 0x0F, 0x04, 0x04};
  std::memcpy(cmos + 2 * 13 + 4, block2, sizeof block2);
}

int RoundUpToPowerOfTwo(int value) {
  int result = 2;
  while (result < value) result <<= 1;
  return result;
}

void ClampConfiguration() {
  MachineConfig& config = machineConfig;
  if (config.framesPerUpdate == 0) config.framesPerUpdate = 1;
  if (config.cyclesPerLine < 228) config.cyclesPerLine = 228;
  if (config.cyclesPerFrame < 59736) config.cyclesPerFrame = 59736;
  z80.sliceLength = 160;
  z80.clearPendingOnAccept = 0;
  z80.reportBadOpcodes = 0;
  if (config.model > 2) config.model = ModelMsx2Plus;

  // The command line refuses sizes outside 4-256 and 2-8; what the model or
  // the power of two makes of the rest is said once.
  const int minimumRam = config.model == ModelMsx ? 4 : 8;
  const int32_t askedRam = config.ramPages;
  if (config.ramPages < minimumRam || config.ramPages > 256) config.ramPages = minimumRam;
  config.ramPages = RoundUpToPowerOfTwo(config.ramPages);
  ramSegmentMask = static_cast<uint8_t>(config.ramPages - 1);
  if (config.ramPages != askedRam)
    Log(LogChannel::Startup, LogLevel::Info, "Using %d RAM segments (%d KB) for the %ld asked for: %s\n",
        config.ramPages, config.ramPages * 16, static_cast<long>(askedRam),
        askedRam < minimumRam ? (config.model == ModelMsx ? "an MSX has at least 4" : "an MSX2 or MSX2+ has at least 8")
        : askedRam > 256      ? "at most 256 fit the mapper"
                              : "the mapper takes a power of two");

  const int minimumVram = config.model == ModelMsx ? 2 : 8;
  const int32_t askedVram = config.vramPages;
  if (config.vramPages < minimumVram || config.vramPages > 8) config.vramPages = minimumVram;
  config.vramPages = RoundUpToPowerOfTwo(config.vramPages);
  if (config.vramPages != askedVram)
    Log(LogChannel::Startup, LogLevel::Info, "Using %d VRAM pages (%d KB) for the %ld asked for: %s\n",
        config.vramPages, config.vramPages * 16, static_cast<long>(askedVram),
        config.model == ModelMsx ? "an MSX has 2, 4 or 8" : "an MSX2 or MSX2+ always has 8");

  config.joystickTypeA &= 3;
  config.joystickTypeB &= 3;
  ClearCartridgeBlockMasks();
}

// Places a ROM image of `pages` 8 KB pages into the slot map from `firstPage`.
void PlaceRom(int slot, int sub, int firstPage, uint8_t* image, int pages) {
  for (int i = 0; i < pages; ++i) slotMap[slot][sub][firstPage + i] = image + i * PageSize;
}

// Says on standard error which system ROM is missing and where it was looked for.
void ReportSystemRom(const char* fileName, long size) {
  const char* reason = "it is shorter than its size";
  FILE* file = std::fopen(fileName, "rb");
  if (!file)
    reason = std::strerror(errno);
  else
    std::fclose(file);
  Log(LogChannel::Startup, LogLevel::Error,
      "Cannot load the system ROM '%s' (%ld bytes): %s.\n"
      "Vexa reads its system ROMs from the current folder. `make run` builds a run\n"
      "folder, build/run, with the free C-BIOS ROMs under these names (from Debian's\n"
      "cbios package) and starts there.\n",
      fileName, size, reason);
}

bool LoadSystemRom(const char* message, const char* fileName, long size, int slot, int sub, int firstPage) {
  Say("%s", message);
  uint8_t* image = LoadRomFile(fileName, size, nullptr);
  if (!image) {
    Say("FAILED\n");
    ReportSystemRom(fileName, size);
    return false;
  }
  Say("OK\n");
  PlaceRom(slot, sub, firstPage, image, static_cast<int>(size / PageSize));
  if (firstPage == 0 && slot == 0) PlantTraps(TrapRom::MainBios, image);
  return true;
}

// An optional ROM or file: absent is no failure; one that is there but
// cannot be used says why on standard error.
uint8_t* LoadOptionalFile(const char* fileName, long size, uint8_t* buffer = nullptr) {
  uint8_t* image = LoadRomFile(fileName, size, buffer);
  if (!image) {
    const std::string reason = RomFileFailure(fileName, size);
    if (!reason.empty()) Log(LogChannel::Startup, LogLevel::Error, "%s not loaded: %s\n", fileName, reason.c_str());
  }
  return image;
}

bool FileExists(const char* fileName) {
  struct stat info;
  return fileName && stat(fileName, &info) == 0;
}

// Puts a disk image into a drive at start-up. Named images were checked with
// the command line; an absent default leaves the drive empty without a word.
void InsertStartupDisk(int drive, const char* fileName) {
  if (!FileExists(fileName)) return;
  const std::string problem = DiskImageProblem(fileName);
  if (problem.empty() && ChangeDisk(drive, fileName)) {
    Say("Inserting %s into drive %c\n", fileName, 'A' + drive);
    return;
  }
  Say("Inserting %s into drive %c...FAILED\n", fileName, 'A' + drive);
  Log(LogChannel::Startup, LogLevel::Error, "%s not inserted into drive %c: %s\n", fileName, 'A' + drive,
      problem.empty() ? std::strerror(errno) : problem.c_str());
}

// The state file name start-up derived (a block freed at shut-down), or null.
const char* derivedStateFileName = nullptr;

// Derives the state file name from the first cartridge name.
const char* DeriveStateFileName() {
  const char* base = machineConfig.cartridgeAFileName;
  if (!base) base = machineConfig.cartridgeBFileName;
  if (!base) base = "Vexa";
  // An unpacked copy's folder is removed at exit: its states go beside the
  // packed file ("game.rom.gz" and "game.zip" give "game.sta").
  std::string packed = PackedFileOf(base);
  if (IsGzipName(packed)) packed.resize(packed.size() - 3);
  if (!packed.empty()) base = packed.c_str();
  const char* dot = std::strrchr(base, '.');
  const size_t stem = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
  char* name = reinterpret_cast<char*>(AllocateBlock(stem + 5));
  if (!name) return nullptr;
  std::memcpy(name, base, stem);
  std::memcpy(name + stem, ".sta", 5);
  return name;
}

// Lists the entries patched in one ROM image.
void SayTrapAddresses(const char* heading, TrapRom rom) {
  Say("%s", heading);
  for (const TrapEntry& entry : TrapEntries())
    if (entry.rom == rom) Say("%04X..", entry.address);
  Say("OK\n");
}

const char* JoystickName(uint8_t type) {
  return type == JoystickTypeJoystick ? "normal joystick" : type == JoystickTypeMouse ? "mouse" : "nothing";
}

}  // namespace

int StartMachine() {
  MachineConfig& config = machineConfig;

  config.verbose = 1;
  const uint16_t probe = 1;
  if (*reinterpret_cast<const uint8_t*>(&probe) != 1) {
    Say("********** This machine is high-endian. **********\n");
    Say("Take #define LSB_FIRST out and compile Vexa again.\n");
    return 0;
  }

  quitRequested = 0;
  ForgetStateActions();
  stateSlot = 0;
  InstallMachineHooks();
  cmosDirty = false;
  sramDirty = false;
  kanjiRom = nullptr;
  fontData = nullptr;
  tapeStream = nullptr;
  diskRomPresent = false;
  ForgetCartridges();
  ForgetAllBlocks();

  ClampConfiguration();

  Say("Allocating 16kB for empty space...");
  emptyPage = AllocateBlock(SegmentSize);
  if (!emptyPage) {
    Say("FAILED\n");
    return 0;
  }
  std::memset(emptyPage, 0xFF, SegmentSize);
  for (auto& slot : slotMap)
    for (auto& sub : slot)
      for (auto& page : sub) page = emptyPage;

  Say("OK\nAllocating %dkB for VRAM...", config.vramPages * 16);
  const size_t vramSize = static_cast<size_t>(config.vramPages) * SegmentSize;
  vdp.vram = AllocateBlock(vramSize);
  if (!vdp.vram) {
    Say("FAILED\n");
    return 0;
  }
  std::memset(vdp.vram, 0, vramSize);
  vdp.vramSize = static_cast<uint32_t>(vramSize);

  Say("OK\nAllocating %dx16kB RAM pages...", config.ramPages);
  const size_t ramSize = static_cast<size_t>(config.ramPages) * SegmentSize;
  ramData = AllocateBlock(ramSize);
  if (!ramData) {
    Say("FAILED\n");
    return 0;
  }
  std::memset(ramData, 0xFF, ramSize);

  Say("OK\nLoading %s ROMs:\n", ModelName(config.model));
  switch (config.model) {
    case ModelMsx:
      if (!LoadSystemRom("  Opening MSX.ROM...", "msx.rom", 32768, 0, 0, 0)) return 0;
      break;
    case ModelMsx2:
      if (!LoadSystemRom("  Opening MSX2.ROM...", "msx2.rom", 32768, 0, 0, 0)) return 0;
      if (!LoadSystemRom("  Opening MSX2EXT.ROM...", "msx2ext.rom", 16384, 3, 1, 0)) return 0;
      break;
    default:
      if (!LoadSystemRom("  Opening MSX2P.ROM...", "msx2p.rom", 32768, 0, 0, 0)) return 0;
      if (!LoadSystemRom("  Opening MSX2PEXT.ROM...", "msx2pext.rom", 16384, 3, 1, 0)) return 0;
      break;
  }

  uint8_t* diskRom = LoadOptionalFile("disk.rom", 16384);
  if (diskRom) {
    diskRomPresent = true;
    Say("  Opening DISK.ROM...OK\n");
    PlaceRom(3, 1, 2, diskRom, 2);
  }

  SayTrapAddresses("  Patching BIOS: ", TrapRom::MainBios);
  if (diskRom) {
    PlantTraps(TrapRom::DiskRom, diskRom);
    SayTrapAddresses("  Patching BDOS: ", TrapRom::DiskRom);
  }

  Say("Loading other ROMs: ");
  // Shut-down saves CMOS.ROM; where file names are case-sensitive that is
  // not cmos.rom, and the saved clock memory is the newer one.
  if (LoadOptionalFile("CMOS.ROM", CmosSize, cmos) || LoadOptionalFile("cmos.rom", CmosSize, cmos))
    Say("CMOS.ROM..");
  else
    DefaultCmos();
  kanjiRom = LoadOptionalFile("kanji.rom", 131072);
  if (kanjiRom) Say("KANJI.ROM..");
  if (uint8_t* rs232 = LoadOptionalFile("rs232.rom", 16384)) {
    PlaceRom(3, 0, 2, rs232, 2);
    Say("RS232.ROM..");
  }
  // The FM-PAC cartridge brings its own FM BIOS: none in slot 3-3 then.
  if (config.fmPacCartridge) config.msxMusicEnabled = 1;
  if (uint8_t* fmpac = config.fmPacCartridge ? nullptr : LoadOptionalFile("fmpac.rom", 16384)) {
    PlaceRom(3, 3, 2, fmpac, 2);
    Say("FMPAC.ROM..");
  }
  Say("OK\n");

  // Cartridges, their guessed types, the SRAM and the MSX2 extra images.
  LoadStartupCartridges();
  // An FM-PAC that found no free slot leaves its FM BIOS where it always was.
  if (config.fmPacCartridge && config.mapperTypeA != MapperFmPac && config.mapperTypeB != MapperFmPac) {
    if (uint8_t* fmpac = LoadRomFile("fmpac.rom", 16384, nullptr)) {
      PlaceRom(3, 3, 2, fmpac, 2);
      Say("  FMPAC.ROM in slot 3-3 instead\n");
    }
  }

  // An absent font is the usual case and no failure.
  Say("Loading %s font...", config.fontFileName);
  fontData = LoadRomFile(config.fontFileName, 2048, nullptr);
  if (fontData) {
    Say("OK\n");
  } else {
    const std::string reason = RomFileFailure(config.fontFileName, 2048);
    Say(reason.empty() ? "absent\n" : "FAILED\n");
    if (!reason.empty())
      Log(LogChannel::Startup, LogLevel::Error, "%s not loaded as the font: %s\n", config.fontFileName, reason.c_str());
  }

  printerStream = stdout;

  InsertStartupDisk(0, config.diskAFileName);
  InsertStartupDisk(1, config.diskBFileName);

  // An unpacked copy keeps no changes: it is read only.
  tapeStream = std::fopen(config.tapeFileName, IsUnpackedCopy(config.tapeFileName) ? "rb" : "r+b");
  if (tapeStream)
    Say("Using %s as a tape\n", config.tapeFileName);
  else if (FileExists(config.tapeFileName))
    Log(LogChannel::Startup, LogLevel::Error, "%s not used as a tape: %s\n", config.tapeFileName, std::strerror(errno));

  Say("Attaching %s to joystick port A\n", JoystickName(config.joystickTypeA));
  Say("Attaching %s to joystick port B\n", JoystickName(config.joystickTypeB));
  Say("Initializing memory mappers...");
  MemoryMapReset(true);

  Say("OK\nInitializing VDP, PSG, OPLL, SCC, and CPU...");
  VdpReset();
  PortsReset(true);
  RtcStart();
  DosKernelReset();
  ProcessorReset(z80);
  // An MSX's processor waits one cycle in every M1 cycle; -z80 plain drops it.
  processorM1Wait = config.z80PlainTiming ? 0 : 1;

  Say("OK\n  %d CPU cycles per HBlank\n", config.cyclesPerLine);
  Say("  %d CPU cycles per VBlank\n", config.cyclesPerFrame);
  Say("  %d scanlines\n", config.cyclesPerFrame / config.cyclesPerLine);

  // A state file named with -state that cannot be used stops the start: the
  // run would otherwise save over it. A derived one is only tried.
  const bool stateNamed = config.stateFileName != nullptr;
  if (!config.stateFileName) config.stateFileName = derivedStateFileName = DeriveStateFileName();
  if (config.stateFileName) {
    Say("Loading state from %s...", config.stateFileName);
    if (LoadState(config.stateFileName)) {
      Say("OK\n");
      ReportStateLoadNotes(config.stateFileName);
    } else if (!FileExists(config.stateFileName)) {
      Say("absent\n");
    } else {
      Say("FAILED: %s\n", StateRefusal());
      if (stateNamed) {
        Log(LogChannel::Startup, LogLevel::Error, "Cannot use the state file '%s' (-state %s): %s\n",
            config.stateFileName, config.stateFileName, StateRefusal());
        return StartRefused;
      }
      Log(LogChannel::Startup, LogLevel::Error, "State file %s not loaded: %s\n", config.stateFileName, StateRefusal());
    }
  }

  OpenBrowserIfIdle();
  Say("RUNNING ROM CODE...\n");
  const uint16_t pc = ProcessorRun(z80);
  Say("EXITED at PC = %04Xh.\n", pc);
  return StartRan;
}

void MachineReset(bool clearRam) {
  VdpReset();
  PortsReset(false);
  MemoryMapReset(false);
  if (clearRam && ramData) std::memset(ramData, 0xFF, static_cast<size_t>(machineConfig.ramPages) * SegmentSize);
  SoundReset();
  TapeStopSearch();
  DosKernelReset();
  ProcessorReset(z80);
}

bool StopMachine() {
  bool saved = true;
  if (cmosDirty) {
    Say("Writing CMOS.ROM...");
    saved = WriteFileAtomically("CMOS.ROM", cmos, CmosSize);
    Say(saved ? "OK\n" : "FAILED\n");
    if (!saved)
      Log(LogChannel::Startup, LogLevel::Error, "CMOS.ROM not written, the clock memory is not saved: %s\n",
          LastWriteFailure());
  }
  if (!SaveCartridgeSram()) saved = false;
  FreeAllBlocks();
  // The derived state file name was one of the blocks: a restart derives it
  // again, from the cartridge it then has.
  if (machineConfig.stateFileName == derivedStateFileName) machineConfig.stateFileName = nullptr;
  derivedStateFileName = nullptr;
  emptyPage = nullptr;
  ramData = nullptr;
  vdp.vram = nullptr;
  kanjiRom = nullptr;
  fontData = nullptr;
  ForgetCartridges();
  if (printerStream && printerStream != stdout) std::fclose(printerStream);
  printerStream = nullptr;
  TapeStopSearch();
  if (tapeStream) std::fclose(tapeStream);
  tapeStream = nullptr;
  ChangeDisk(0, nullptr);
  ChangeDisk(1, nullptr);
  return saved;
}
