// Start-up and shut-down against small fixture ROMs in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/z80.h"
#include "devices/rtc.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/state_actions.h"
#include "machine/state_file.h"
#include "machine/user_input.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "sound/sound_ring.h"
#include "support/host.h"
#include "support/test_host.h"
#include "video/renderer.h"
#include "video/vdp.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, size_t size, uint8_t fill = 0x00) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> bytes(size, static_cast<char>(fill));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StartUp : public testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vexa-startup-" + std::to_string(getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    SetHost(&oneFrameHost);
    InstallRenderers();
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  // Parses the words and starts the machine; returns what start-up printed.
  // `adjust` changes the parsed configuration first, as a front end could.
  std::string Start(std::vector<std::string> words, int* result = nullptr, void (*adjust)(MachineConfig&) = nullptr) {
    words.insert(words.begin(), "vexa");
    arguments = words;
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(ParseCommandLine(static_cast<int>(arguments.size()), argv.data()), -1) << words[1];
    if (adjust) adjust(machineConfig);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = StartMachine();
    if (result) *result = status;
    errors = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
  std::string Stop() {
    testing::internal::CaptureStdout();
    StopMachine();
    return testing::internal::GetCapturedStdout();
  }

  fs::path previous, folder;
  std::vector<std::string> arguments;
  std::string errors;  // what the last start printed on standard error
};

TEST_F(StartUp, Msx2PlusMessagesAndTrapPatches) {
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  WriteFile("disk.rom", 16384);
  int status = 0;
  const std::string out = Start({}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "Allocating 16kB for empty space...OK\n"
            "Allocating 128kB for VRAM...OK\n"
            "Allocating 16x16kB RAM pages...OK\n"
            "Loading MSX2+ ROMs:\n"
            "  Opening MSX2P.ROM...OK\n"
            "  Opening MSX2PEXT.ROM...OK\n"
            "  Opening DISK.ROM...OK\n"
            "  Patching BIOS: 00E1..00E4..00E7..00EA..00ED..00F0..00F3..OK\n"
            "  Patching BDOS: 4010..4013..4016..401C..401F..OK\n"
            "Loading other ROMs: OK\n"
            "Loading DEFAULT.FNT font...absent\n"
            "Attaching normal joystick to joystick port A\n"
            "Attaching nothing to joystick port B\n"
            "Initializing memory mappers...OK\n"
            "Initializing VDP, PSG, OPLL, SCC, and CPU...OK\n"
            "  228 CPU cycles per HBlank\n"
            "  59736 CPU cycles per VBlank\n"
            "  262 scanlines\n"
            "Loading state from CARTA.sta...absent\n"
            "RUNNING ROM CODE...\n"
            "EXITED at PC = " +
                out.substr(out.find("PC = ") + 5, 5) + ".\n");
  // A normal start without the optional files reports no failure.
  EXPECT_EQ(errors, "");
  // The trap bytes land in the images: BIOS in slot 0, disk ROM in slot 3-1.
  const uint8_t trap[3] = {0xED, 0xFE, 0xC9};
  for (uint16_t address : {0x00E1, 0x00E4, 0x00E7, 0x00EA, 0x00ED, 0x00F0, 0x00F3})
    for (int i = 0; i < 3; ++i) EXPECT_EQ(slotMap[0][0][0][address + i], trap[i]) << address;
  for (uint16_t address : {0x4010, 0x4013, 0x4016, 0x401C, 0x401F})
    for (int i = 0; i < 3; ++i) EXPECT_EQ(slotMap[3][1][2][(address & 0x1FFF) + i], trap[i]) << address;
  EXPECT_EQ(slotMap[3][1][2][0x0019], 0x00);  // 0x4019 is left alone
  // RAM mapper reset: slot 3-2 shows segments 3, 2, 1, 0.
  EXPECT_EQ(slotMap[3][2][0], ramData + 3 * SegmentSize);
  EXPECT_EQ(slotMap[3][2][7], ramData + 0 * SegmentSize + PageSize);
  EXPECT_EQ(slotMap[1][0][4], emptyPage);
  Stop();
}

TEST_F(StartUp, MissingSystemRomStopsTheStart) {
  WriteFile("msx2.rom", 32768);
  WriteFile("msx2ext.rom", 1000);  // too short
  int status = 1;
  const std::string out = Start({"-msx2"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(errors.find("Cannot load the system ROM 'msx2ext.rom' (16384 bytes): it is shorter than its size."),
            std::string::npos)
      << errors;
  EXPECT_NE(out.find("  Opening MSX2.ROM...OK\n  Opening MSX2EXT.ROM...FAILED\n"), std::string::npos);
  EXPECT_EQ(out.find("RUNNING"), std::string::npos);
  EXPECT_EQ(Stop(), "");
}

struct ClampCase {
  std::vector<std::string> words;
  void (*adjust)(MachineConfig&);
  int ramPages, vramPages;
  std::vector<std::string> said;  // every line of start-up's that says what it used, in order
};

// The command line refuses sizes outside 4-256 segments and 2-8 pages; what
// the model and the power of two make of the rest is said once, and only
// when it differs from what was asked for. Sizes outside those ranges set in
// the record itself still give the model's minimum.
TEST_F(StartUp, MemorySizesAreRoundedAndSaidOnce) {
  WriteFile("msx.rom", 32768);
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  WriteFile("msx2.rom", 32768);
  WriteFile("msx2ext.rom", 16384);
  const ClampCase cases[] = {
      {{"-msx1", "-ram", "4", "-vram", "3"},
       nullptr,
       4,
       4,
       {"Using 4 VRAM pages (64 KB) for the 3 asked for: an MSX has 2, 4 or 8"}},
      {{"-msx1", "-vram", "2"}, nullptr, 16, 2, {}},
      {{"-ram", "20"},
       nullptr,
       32,
       8,
       {"Using 32 RAM segments (512 KB) for the 20 asked for: the mapper takes a power of two"}},
      {{"-ram", "256"}, nullptr, 256, 8, {}},
      {{"-msx2", "-ram", "4", "-vram", "4"},
       nullptr,
       8,
       8,
       {"Using 8 RAM segments (128 KB) for the 4 asked for: an MSX2 or MSX2+ has at least 8",
        "Using 8 VRAM pages (128 KB) for the 4 asked for: an MSX2 or MSX2+ always has 8"}},
      {{"-msx2+"},
       [](MachineConfig& c) { c.ramPages = 300; },
       8,
       8,
       {"Using 8 RAM segments (128 KB) for the 300 asked for: at most 256 fit the mapper"}},
      {{"-msx1"},
       [](MachineConfig& c) {
         c.ramPages = 0;
         c.vramPages = 9;
       },
       4,
       2,
       {"Using 4 RAM segments (64 KB) for the 0 asked for: an MSX has at least 4",
        "Using 2 VRAM pages (32 KB) for the 9 asked for: an MSX has 2, 4 or 8"}},
  };
  for (const ClampCase& c : cases) {
    const std::string out = Start(c.words, nullptr, c.adjust);
    EXPECT_EQ(machineConfig.ramPages, c.ramPages) << c.words[0];
    EXPECT_EQ(machineConfig.vramPages, c.vramPages) << c.words[0];
    EXPECT_EQ(ramSegmentMask, c.ramPages - 1);
    std::vector<std::string> said;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" asked for: ") != std::string::npos) said.push_back(line);
    EXPECT_EQ(said, c.said) << c.words[0] << "\n" << out;
    Stop();
  }
}

struct StateNameCase {
  std::vector<std::string> words;
  const char* stateName;
};

TEST_F(StartUp, StateFileNameIsDerivedFromTheCartridge) {
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  const StateNameCase cases[] = {
      {{}, "CARTA.sta"},
      {{"game.v2.rom"}, "game.v2.sta"},
      {{"noext"}, "noext.sta"},
      {{"-state", "mine.sav", "game.rom"}, "mine.sav"},
  };
  for (const StateNameCase& c : cases) {
    const std::string out = Start(c.words);
    EXPECT_NE(out.find(std::string("Loading state from ") + c.stateName + "...absent\n"), std::string::npos) << out;
    Stop();
  }
}

// An optional file that is there but cannot be used is a real failure:
// FAILED (or left out of the list) on standard output, and its name and
// reason on standard error. The start goes on.
TEST_F(StartUp, OptionalFilesThatCannotBeUsedSayWhy) {
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  const struct {
    const char* file;
    size_t size;
    const char* out;
    const char* error;
  } cases[] = {
      {"DEFAULT.FNT", 100, "Loading DEFAULT.FNT font...FAILED\n",
       "DEFAULT.FNT not loaded as the font: it holds 100 bytes, not 2048\n"},
      {"kanji.rom", 20480, "Loading other ROMs: OK\n", "kanji.rom not loaded: it holds 20480 bytes, not 131072\n"},
      {"CARTA.sta", 100, "Loading state from CARTA.sta...FAILED: not a state file\n",
       "State file CARTA.sta not loaded: not a state file\n"},
      {"DRIVEA.DSK", 1000, "Inserting DRIVEA.DSK into drive A...FAILED\n",
       "DRIVEA.DSK not inserted into drive A: its size, 1000 bytes, matches no disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(c.file, c.size, 0x20);
    int status = 0;
    const std::string out = Start({}, &status);
    EXPECT_EQ(status, StartRan);
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    Stop();
    fs::remove(c.file);
  }
}

// A state file named with -state that exists but is refused stops the start
// before anything runs, so that no save can land on it.
TEST_F(StartUp, ANamedStateFileThatIsRefusedStopsTheStart) {
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  std::vector<uint8_t> other(StateFixedSize, 0);
  std::copy(std::begin(StateMagic), std::end(StateMagic), other.begin());
  std::ofstream("other.sta", std::ios::binary).write(reinterpret_cast<const char*>(other.data()), 16);
  int status = 0;
  const std::string out = Start({"-state", "other.sta"}, &status);
  EXPECT_EQ(status, StartRefused);
  EXPECT_EQ(out.find("RUNNING ROM CODE"), std::string::npos) << out;
  EXPECT_NE(errors.find("Cannot use the state file 'other.sta' (-state other.sta): made with other ROMs\n"),
            std::string::npos)
      << errors;
  Stop();
}

TEST_F(StartUp, ClockMemoryIsSavedOnlyWhenChanged) {
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  Start({});
  // Default contents: block 2 registers 4 to 8.
  EXPECT_EQ(cmos[2 * 13 + 4], 0x28);
  EXPECT_EQ(cmos[2 * 13 + 8], 0x04);
  EXPECT_EQ(Stop().find("CMOS"), std::string::npos);
  EXPECT_FALSE(fs::exists("CMOS.ROM"));

  Start({});
  cmos[0] = 0x0A;
  cmosDirty = true;
  EXPECT_EQ(Stop(), "Writing CMOS.ROM...OK\n");
  const std::vector<uint8_t> saved = ReadFile("CMOS.ROM");
  ASSERT_EQ(saved.size(), 52u);
  EXPECT_EQ(saved[0], 0x0A);

  // The saved file is read back at the next start, also where file names
  // are case-sensitive, and wins over an older lower-case copy.
  WriteFile("cmos.rom", 52, 0x01);
  std::string out = Start({});
  EXPECT_NE(out.find("Loading other ROMs: CMOS.ROM..OK\n"), std::string::npos);
  EXPECT_EQ(cmos[0], 0x0A);
  Stop();
  fs::remove("CMOS.ROM");
  out = Start({});
  EXPECT_NE(out.find("Loading other ROMs: CMOS.ROM..OK\n"), std::string::npos);
  EXPECT_EQ(cmos[0], 0x01);
  Stop();

  // A save that cannot be written says so, and why, and shut-down tells its caller.
  Start({});
  cmosDirty = true;
  fs::create_directory("CMOS.ROM.tmp");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(StopMachine());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing CMOS.ROM...FAILED\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "CMOS.ROM not written, the clock memory is not saved: cannot create it: Is a directory\n");
  EXPECT_FALSE(fs::exists("CMOS.ROM"));
}

// A host whose input poll asks for a state save at one frame (as a button
// does) and quits at the next, with the sound rendered for a capture that
// throws it away.
int pollCount, saveAtPoll;
bool renderOwedFirst, samplesOwedAtSave;
void ThrowSoundAway() {
  uint8_t chunk[4 * 256];
  while (SoundRingRead(chunk, 256)) {
  }
}
void PollAndSave() {
  if (++pollCount == saveAtPoll) {
    samplesOwedAtSave = soundOwedCycle > soundClock.nextSampleCycle;
    if (renderOwedFirst) SoundFlush();
    RequestStateAction(StateAction::Save, "saved.sta", nullptr);
  }
  if (pollCount > saveAtPoll) quitRequested = 1;
}
const HostInterface savingHost = {test_host::OpenNothing, test_host::Nothing, test_host::Nothing, PollAndSave,
                                  test_host::Red,         test_host::NoAudio, test_host::NoPause, test_host::Nothing,
                                  test_host::Nothing,     test_host::Nothing};

// The sound is rendered in runs, behind the slice ends: a state saved while
// samples are still owed must hold the chips and the sound clock with all of
// them rendered, as one saved after rendering them does.
TEST_F(StartUp, AStateSavedBetweenRunsOfSoundHoldsEverySampleSoFar) {
  WriteFile("msx2p.rom", 32768);
  WriteFile("msx2pext.rom", 16384);
  SetHost(&savingHost);
  soundCaptureDrain = ThrowSoundAway;
  std::vector<uint16_t> picture(static_cast<size_t>(screenWidth) * screenHeight);
  frameBuffer = picture.data();  // frames after the first are drawn
  std::vector<uint8_t> saved[2];
  // The state holds the clock's start; both runs must start at the same time.
  ASSERT_TRUE(RtcFixTime("2026-06-01T12:00:00"));
  for (int flushed = 0; flushed < 2; ++flushed) {
    SoundOpen(22000, 0);
    pollCount = 0;
    saveAtPoll = 7;
    renderOwedFirst = flushed;
    Start({});
    if (!flushed) {
      EXPECT_TRUE(samplesOwedAtSave);  // or the test shows nothing
    }
    saved[flushed] = ReadFile("saved.sta");
    Stop();
    SoundClose();
  }
  soundCaptureDrain = nullptr;
  frameBuffer = nullptr;
  SetHost(&oneFrameHost);
  RtcFollowHostTime();
  ASSERT_FALSE(saved[0].empty());
  EXPECT_TRUE(saved[0] == saved[1]);
}

TEST(AtomicSave, FailedWriteKeepsThePreviousFile) {
  const fs::path dir = fs::temp_directory_path() / ("vexa-save-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string target = (dir / "CMOS.ROM").string();
  const uint8_t first[4] = {1, 2, 3, 4};
  ASSERT_TRUE(WriteFileAtomically(target.c_str(), first, sizeof first));
  // A folder in the way of the temporary file makes the write fail.
  fs::create_directories(target + ".tmp");
  const uint8_t second[4] = {9, 9, 9, 9};
  EXPECT_FALSE(WriteFileAtomically(target.c_str(), second, sizeof second));
  EXPECT_EQ(ReadFile(target), std::vector<uint8_t>({1, 2, 3, 4}));
  fs::remove_all(target + ".tmp");
  EXPECT_TRUE(WriteFileAtomically(target.c_str(), second, sizeof second));
  EXPECT_EQ(ReadFile(target), std::vector<uint8_t>({9, 9, 9, 9}));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  fs::remove_all(dir);
}

TEST(RomFile, ShortFilesAndWholeFiles) {
  const fs::path dir = fs::temp_directory_path() / ("vexa-rom-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string name = (dir / "x.rom").string();
  WriteFile(name, 100, 0x5A);
  uint8_t buffer[200] = {};
  EXPECT_EQ(LoadRomFile(name.c_str(), 200, buffer), nullptr);  // short read
  EXPECT_EQ(LoadRomFile(name.c_str(), 0, buffer), nullptr);    // whole file needs no buffer
  std::fill(std::begin(buffer), std::end(buffer), 0);
  EXPECT_EQ(LoadRomFile(name.c_str(), 50, buffer), buffer);
  EXPECT_EQ(buffer[49], 0x5A);
  EXPECT_EQ(buffer[50], 0x00);
  long size = 0;
  uint8_t* whole = LoadRomFile(name.c_str(), 0, nullptr, &size);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(LoadRomFile((dir / "missing.rom").string().c_str(), 10, nullptr), nullptr);
  StopMachine();  // frees the blocks
  fs::remove_all(dir);
}

}  // namespace
