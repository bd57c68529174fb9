// State files: saving and resuming a run, and refusing files that do not fit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cartridge/cartridge.h"
#include "cpu/z80.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/state_file.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "support/run.h"
#include "video/command_engine.h"
#include "video/vdp.h"

namespace fs = std::filesystem;

namespace {

const std::string FixedTime = " --time 2026-12-22T10:00:00 ";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Block offsets of the format.
constexpr size_t RegistersAt = 16 + 76 + 12;
constexpr size_t MachineAt = RegistersAt + 64 + 16 + 64 + 84 + 156 + 304;
constexpr size_t RamAt = 1816;

class StateFiles : public testing::Test {
 protected:
  void SetUp() override {
    folder =
        CopyOfRunFolder(std::string("vexa-state-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::copy(fs::path(VEXA_Z80_DIR) / "bench_busy.bin", fs::path(folder) / "GAME.ROM");
  }
  void TearDown() override { fs::remove_all(folder); }

  CommandResult Run(const std::string& arguments) {
    return RunCommand(HeadlessProgram() + FixedTime + arguments, folder);
  }
  fs::path At(const std::string& name) const { return fs::path(folder) / name; }

  std::string folder;
};

TEST_F(StateFiles, SavedRunResumesExactly) {
  // One run of 120 frames, and one of 60 frames saved and resumed for 60 more.
  ASSERT_EQ(Run("--frames 120 --dump-state whole.txt --screenshot whole.png --save-state whole.sta GAME.ROM").status,
            0);
  fs::remove(At("GAME.sta"));
  ASSERT_EQ(Run("--frames 60 --save-state GAME.sta GAME.ROM").status, 0);
  ASSERT_EQ(fs::file_size(At("GAME.sta")), 1816u + 24u * 16384u);
  const CommandResult resumed =
      Run("--frames 60 --dump-state resumed.txt --screenshot resumed.png --save-state resumed.sta GAME.ROM");
  ASSERT_EQ(resumed.status, 0);
  EXPECT_NE(resumed.output.find("Loading state from GAME.sta...OK\n"), std::string::npos) << resumed.output;
  EXPECT_EQ(ReadText(At("resumed.txt")), ReadText(At("whole.txt")));
  EXPECT_EQ(ReadBytes(At("resumed.png")), ReadBytes(At("whole.png")));
  EXPECT_EQ(ReadBytes(At("resumed.sta")), ReadBytes(At("whole.sta")));
}

TEST_F(StateFiles, FilesThatDoNotFitAreRefusedAndChangeNothing) {
  ASSERT_EQ(Run("--frames 30 --save-state good.sta GAME.ROM").status, 0);
  ASSERT_EQ(Run("--frames 5 --dump-state fresh.txt -state none.sta GAME.ROM").status, 0);
  const std::vector<uint8_t> good = ReadBytes(At("good.sta"));

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string extra;
  };
  std::vector<Case> cases;
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  cases.push_back({"version 1", changed(4, 0x01), ""});
  cases.push_back({"magic", changed(0, 'X'), ""});
  cases.push_back({"checksum", changed(7, static_cast<uint8_t>(good[7] + 1)), ""});
  cases.push_back({"RAM pages", good, "-ram 32"});
  // Cut at every block boundary, and one byte short of the end.
  for (size_t cut : {size_t(16), size_t(92), size_t(104), size_t(168), size_t(184), size_t(248), size_t(332),
                     size_t(488), size_t(792), size_t(1816), size_t(1816 + 16 * 16384), good.size() - 1}) {
    cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut), ""});
  }
  for (const Case& c : cases) {
    WriteBytes(At("bad.sta"), c.bytes);
    const CommandResult run = Run("--frames 5 --dump-state after.txt -state bad.sta " + c.extra + " GAME.ROM");
    ASSERT_EQ(run.status, 0) << c.name;
    EXPECT_NE(run.output.find("Loading state from bad.sta...FAILED\n"), std::string::npos) << c.name;
    if (c.extra.empty()) {
      EXPECT_EQ(ReadText(At("after.txt")), ReadText(At("fresh.txt"))) << c.name;
    }
  }

  // Bytes after the last block are not read: the file still loads.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  WriteBytes(At("longer.sta"), longer);
  const CommandResult run = Run("--frames 2 -state longer.sta GAME.ROM");
  EXPECT_NE(run.output.find("Loading state from longer.sta...OK\n"), std::string::npos) << run.output;

  // Another cartridge gives another checksum.
  fs::copy(At("msx2p.rom"), At("OTHER.ROM"));
  const CommandResult other = Run("--frames 2 -state good.sta OTHER.ROM");
  EXPECT_NE(other.output.find("Loading state from good.sta...FAILED\n"), std::string::npos) << other.output;
}

TEST_F(StateFiles, OutOfRangeValuesAreBroughtInside) {
  ASSERT_EQ(Run("--frames 30 --save-state good.sta GAME.ROM").status, 0);
  std::vector<uint8_t> b = ReadBytes(At("good.sta"));
  b[RegistersAt + 14] = 0xFF;             // VRAM page beyond 128 KB
  b[RegistersAt + 15] = 0xFF;             // status register pointer beyond S#15
  b[RegistersAt + 16] = 0xFF;             // palette pointer beyond entry 15
  SetWord(b, MachineAt + 8 * 4, 100000);  // scan line
  SetWord(b, MachineAt + 12 * 4, 200);    // kanji counter
  for (int p = 0; p < 4; ++p) {
    SetWord(b, MachineAt + (16 + 6 * p) * 4, 0xFF);  // primary slot
    SetWord(b, MachineAt + (17 + 6 * p) * 4, 0xFF);  // secondary slot
    SetWord(b, MachineAt + (18 + 6 * p) * 4, 1);     // claims to be writable
    SetWord(b, MachineAt + (19 + 6 * p) * 4, 0xFF);  // RAM segment beyond 16
    SetWord(b, MachineAt + (20 + 6 * p) * 4, 0xFF);  // cartridge bank
  }
  ASSERT_EQ(Word(b, MachineAt + 16 * 4), 0xFFu);
  WriteBytes(At("odd.sta"), b);
  const CommandResult run = Run("--frames 20 --dump-state odd.txt -state odd.sta GAME.ROM");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Loading state from odd.sta...OK\n"), std::string::npos) << run.output;

  // Saved again, the values read back inside the machine.
  ASSERT_EQ(Run("--frames 0 --save-state back.sta -state odd.sta GAME.ROM").status, 0);
  const std::vector<uint8_t> back = ReadBytes(At("back.sta"));
  ASSERT_EQ(back.size(), b.size());
  EXPECT_EQ(back[RegistersAt + 14], 0x07);
  EXPECT_EQ(back[RegistersAt + 15], 0x0F);
  EXPECT_EQ(back[RegistersAt + 16], 0x0F);
  EXPECT_LE(Word(back, MachineAt + 8 * 4), 312u);
  EXPECT_LE(Word(back, MachineAt + 12 * 4), 31u);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(Word(back, MachineAt + (16 + 6 * p) * 4), 3u);
    EXPECT_EQ(Word(back, MachineAt + (17 + 6 * p) * 4), 3u);
    EXPECT_EQ(Word(back, MachineAt + (18 + 6 * p) * 4), 0u);  // slot 3-3 is no RAM
    EXPECT_EQ(Word(back, MachineAt + (19 + 6 * p) * 4), 15u);
  }
  (void)RamAt;
}

TEST_F(StateFiles, ButtonsSaveTheState) {
  // R held with L saves to the name start-up derived from the cartridge.
  const CommandResult run = Run("--frames 20 --press 5:R:10 --press 8:L:2 --screenshot saved.png GAME.ROM");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(At("GAME.sta")));
  EXPECT_EQ(fs::file_size(At("GAME.sta")), 1816u + 24u * 16384u);
}

// The machine in this process, with 64 KB of RAM in every page, a program
// in it and a processor loop whose slice ends behave like the VDP's: every
// fifth one raises the frame interrupt. A state is saved and loaded here
// directly, so that the processor's own record can be compared.
class StateInProcess : public testing::Test {
 protected:
  void SetUp() override {
    machineConfig = MachineConfig{};
    ForgetCartridges();
    ClearCartridgeBlockMasks();
    empty.assign(SegmentSize, 0xFF);
    emptyPage = empty.data();
    ram.assign(static_cast<size_t>(machineConfig.ramPages) * SegmentSize, 0xFF);
    ramData = ram.data();
    ramSegmentMask = static_cast<uint8_t>(machineConfig.ramPages - 1);
    vram.assign(static_cast<size_t>(machineConfig.vramPages) * SegmentSize, 0);
    vdp.vram = vram.data();
    vdp.vramSize = static_cast<uint32_t>(vram.size());
    for (auto& slot : slotMap)
      for (auto& sub : slot)
        for (auto& page : sub) page = emptyPage;
    MemoryMapReset(true);
    SetPrimarySlots(0xFF);
    SetSubslotRegister(0xAA);
    InstallMachineHooks();
    VdpReset();
    PortsReset(true);
    z80 = Z80State{};
    z80.sliceLength = 160;
    ProcessorReset(z80);
    processorHooks = {nullptr, CountOut, SliceEnd, nullptr};
    slices = 0;
    outs = 0;
    saveAtSlice = -1;
    quitAtSlice = 1000;
    file = (fs::temp_directory_path() / ("vexa-state-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name() + ".sta"))
               .string();
  }
  void TearDown() override {
    processorHooks = {};
    fs::remove(file);
    emptyPage = nullptr;
    ramData = nullptr;
    vdp.vram = nullptr;
    vdp.vramSize = 0;
  }

  // IM 1, EI, then OUT (0),A / INC HL in a loop at 0x0100; the interrupt
  // handler at 0x0038 counts in DE.
  void LoadProgram() {
    const uint8_t main[] = {0xED, 0x56, 0xFB, 0xD3, 0x00, 0x23, 0x18, 0xFB};
    const uint8_t handler[] = {0x13, 0xFB, 0xC9};
    for (size_t i = 0; i < sizeof main; ++i) MemoryWrite(static_cast<uint16_t>(0x0100 + i), main[i]);
    for (size_t i = 0; i < sizeof handler; ++i) MemoryWrite(static_cast<uint16_t>(0x0038 + i), handler[i]);
    z80.pc.word = 0x0100;
  }

  static void CountOut(uint8_t, uint8_t) { ++outs; }
  // A slice end as the VDP makes one: the input poll (where states are saved)
  // comes before the interrupt line is updated.
  static uint16_t SliceEnd(Z80State& state) {
    ++slices;
    state.sliceLength = slices % 2 ? 170 : 58;
    vdp.interruptSources = slices % 5 == 0 ? 1 : 0;
    if (slices == saveAtSlice) {
      EXPECT_TRUE(SaveState(file.c_str()));
    }
    if (slices >= quitAtSlice) return RequestQuit;
    VdpUpdateInterruptLine();
    return state.pendingInterrupt;
  }

  std::vector<uint8_t> FileBytes() const { return ReadBytes(file); }
  void SetFileBytes(const std::vector<uint8_t>& bytes) const { WriteBytes(file, bytes); }

  std::vector<uint8_t> empty, ram, vram;
  static inline int slices, saveAtSlice, quitAtSlice;
  static inline long outs;
  static inline std::string file;
};

TEST_F(StateInProcess, ASavedSliceEndResumesExactly) {
  LoadProgram();
  saveAtSlice = 20;
  quitAtSlice = 60;
  ProcessorRun(z80);
  const Z80State whole = z80;
  const std::vector<uint8_t> wholeRam = ram;
  ASSERT_GT(whole.de.word, 5);  // interrupts were taken

  // Start again from the file, with the slice counter where the save was.
  z80 = Z80State{};
  std::fill(ram.begin(), ram.end(), 0);
  VdpReset();
  ASSERT_TRUE(LoadState(file.c_str()));
  slices = saveAtSlice;
  saveAtSlice = -1;
  ProcessorRun(z80);
  EXPECT_EQ(z80.pc.word, whole.pc.word);
  EXPECT_EQ(z80.hl.word, whole.hl.word);
  EXPECT_EQ(z80.de.word, whole.de.word);
  EXPECT_EQ(z80.sp.word, whole.sp.word);
  EXPECT_EQ(z80.cyclesLeft, whole.cyclesLeft);
  EXPECT_EQ(z80.interruptState, whole.interruptState);
  EXPECT_TRUE(ram == wholeRam);
}

TEST_F(StateInProcess, TheJoystickPortSelectionTravelsWithTheState) {
  machineConfig.joystickTypeA = 1;
  machineConfig.joystickTypeB = 0;
  joystickState = 0x01;
  PortWrite(0xA0, 15);
  PortWrite(0xA1, 0x4C);  // port B, outputs 0Ch
  ASSERT_TRUE(SaveState(file.c_str()));
  PortsReset(false);
  PortWrite(0xA1, 0x00);
  ASSERT_TRUE(LoadState(file.c_str()));
  EXPECT_EQ(PortRead(0xA2), 0x4C);
  PortWrite(0xA0, 14);
  EXPECT_EQ(PortRead(0xA2), 0x7F) << "port B, where nothing is attached";
  joystickState = 0;
}

TEST_F(StateInProcess, ProcessorCountersOutsideASliceAreBroughtInside) {
  // Offsets in the processor record; a cycle counter from a hostile file
  // must neither overflow nor hold the machine in one slice for minutes.
  constexpr size_t SliceAt = 16 + 52, LeftAt = 16 + 56, EiSavedAt = 16 + 60, StateAt = 16 + 48;
  struct Case {
    const char* name;
    int32_t sliceLength, cyclesLeft, eiSaved;
    bool eiPending;
  };
  const Case cases[] = {
      {"cycles left at the top", 160, INT32_MAX, 0, false},
      {"cycles left at the bottom", 160, INT32_MIN + 1, 0, false},
      {"EI window with a huge saved count", 160, 1, INT32_MAX, true},
      {"slice of no length", 0, -10, 0, false},
      {"slice of negative length", -1000000, -10, 0, false},
      {"huge slice", INT32_MAX, -10, 0, false},
  };
  LoadProgram();
  ASSERT_TRUE(SaveState(file.c_str()));
  const std::vector<uint8_t> good = FileBytes();
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    SetWord(b, SliceAt, static_cast<uint32_t>(c.sliceLength));
    SetWord(b, LeftAt, static_cast<uint32_t>(c.cyclesLeft));
    SetWord(b, EiSavedAt, static_cast<uint32_t>(c.eiSaved));
    if (c.eiPending) b[StateAt] |= EiPendingBit | Iff2Bit;
    SetFileBytes(b);
    ASSERT_TRUE(LoadState(file.c_str())) << c.name;
    slices = 0;
    outs = 0;
    quitAtSlice = 3;
    ProcessorRun(z80);
    // Three slices of at most a frame each, at 23 cycles per OUT.
    EXPECT_LT(outs, 3L * (machineConfig.cyclesPerFrame + machineConfig.cyclesPerLine) / 23) << c.name;
  }
}

TEST_F(StateInProcess, NoCommandRunsAfterALoad) {
  // The command engine's progress is not in the file: a state saved while a
  // command ran must not leave S#2 saying one runs, or a program waiting for
  // the end of the command would wait for ever.
  vdp.status[2] |= StatusCE;
  ASSERT_TRUE(SaveState(file.c_str()));
  VdpReset();
  ASSERT_TRUE(LoadState(file.c_str()));
  EXPECT_EQ(commandState.activeStep, nullptr);
  vdp.registers[15] = 2;
  EXPECT_EQ(PortRead(0x99) & StatusCE, 0);
}

TEST_F(StateInProcess, AGameMaster2KeepsTheSramHalfItShowed) {
  // A Game Master 2 cartridge in slot 1, seen at 0x8000-0xBFFF, with its
  // SRAM's second half (bank 1) at 0xA000.
  std::vector<uint8_t> rom(16 * PageSize, 0x00), backup(SramSize, 0xFF);
  cartridgeRom[0] = rom.data();
  cartridgeBlockMask[0] = 15;
  machineConfig.mapperTypeA = 6;
  sram = backup.data();
  SetPrimarySlots(0xDF);
  MemoryWrite(0xA000, 0x30);
  MemoryWrite(0xB123, 0x55);
  ASSERT_EQ(backup[8192 + 0x123], 0x55);
  ASSERT_TRUE(SaveState(file.c_str()));

  MemoryWrite(0xA000, 0x02);  // a ROM bank there again
  ASSERT_TRUE(LoadState(file.c_str()));
  EXPECT_EQ(MemoryRead(0xB123), 0x55);
  MemoryWrite(0xB124, 0x66);  // lands in bank 1, not in bank 0's save data
  EXPECT_EQ(backup[8192 + 0x124], 0x66);
  EXPECT_EQ(backup[0x124], 0xFF);
  ForgetCartridges();
  ClearCartridgeBlockMasks();
}

TEST_F(StateInProcess, TwoHundredFiftySixRamPagesNeverMatch) {
  // The header keeps the page count in one byte: with 256 pages no file can
  // match, so none is written and a file claiming 0 pages is refused.
  ASSERT_TRUE(SaveState(file.c_str()));
  std::vector<uint8_t> b = FileBytes();
  machineConfig.ramPages = 256;
  ram.assign(static_cast<size_t>(256) * SegmentSize, 0xFF);
  ramData = ram.data();
  ramSegmentMask = 255;
  EXPECT_FALSE(SaveState(file.c_str()));
  b[5] = 0;
  b.insert(b.begin() + RamAt, static_cast<size_t>(240) * SegmentSize, 0);
  ASSERT_EQ(b.size(), StateFileSize());
  SetFileBytes(b);
  EXPECT_FALSE(LoadState(file.c_str()));
}

}  // namespace
