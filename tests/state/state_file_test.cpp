// State files: saving and resuming a run, and refusing files that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cartridge/cartridge.h"
#include "cpu/z80.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/state_actions.h"
#include "machine/state_file.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "support/run.h"
#include "support/state_stream.h"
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

// The samples of a capture, after its 44-byte header.
std::vector<uint8_t> WavData(const fs::path& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < 44) return {};
  return std::vector<uint8_t>(bytes.begin() + 44, bytes.end());
}

// Root mean square of the 16-bit samples.
double Loudness(const std::vector<uint8_t>& data) {
  double sum = 0;
  const size_t count = data.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    const double v = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    sum += v * v;
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

// The pictures a run showed, by emulated frame.
std::vector<std::pair<long, fs::path>> Pictures(const fs::path& folder) {
  std::vector<std::pair<long, fs::path>> pictures;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();  // frame-NNNNNN.png
    pictures.emplace_back(std::stol(name.substr(6, 6)), entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

// What the program printed (through the printer port) in a run's output:
// after `from`, up to the end of the run.
std::string Printed(const std::string& output, const std::string& from) {
  const size_t start = output.find(from);
  if (start == std::string::npos) return "(no " + from + ")";
  const size_t end = output.find("EXITED at PC", start);
  return output.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start - from.size());
}

// The extension of a state file as its parts, and a file built from base
// blocks and parts: as this program writes it (each part with its version),
// or as the first extension version had it (every part in the table's
// order, without versions), which is what files of older builds hold.
struct Part {
  std::string tag;
  uint16_t version;
  std::vector<uint8_t> bytes;
};
constexpr size_t ExtensionAt = 1816 + 24 * 16384;  // after the default RAM and VRAM

std::vector<Part> PartsOf(const std::vector<uint8_t>& file) {
  std::vector<Part> parts;
  size_t at = ExtensionAt + 16;
  while (at + 10 <= file.size()) {
    Part part;
    part.tag.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4));
    part.version = static_cast<uint16_t>(file[at + 4] | file[at + 5] << 8);
    const size_t size = Word(file, at + 6);
    const auto from = file.begin() + static_cast<std::ptrdiff_t>(at + 10);
    part.bytes.assign(from, from + static_cast<std::ptrdiff_t>(size));
    parts.push_back(part);
    at += 10 + size;
  }
  return parts;
}

std::vector<uint8_t> WithParts(const std::vector<uint8_t>& file, const std::vector<Part>& parts,
                               uint16_t extensionVersion = 2) {
  std::vector<uint8_t> payload;
  for (const Part& part : parts) {
    payload.insert(payload.end(), part.tag.begin(), part.tag.end());
    if (extensionVersion >= 2) {
      payload.push_back(static_cast<uint8_t>(part.version));
      payload.push_back(static_cast<uint8_t>(part.version >> 8));
    }
    const size_t size = payload.size();
    payload.resize(size + 4);
    SetWord(payload, size, static_cast<uint32_t>(part.bytes.size()));
    payload.insert(payload.end(), part.bytes.begin(), part.bytes.end());
  }
  std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(ExtensionAt));
  out.resize(ExtensionAt + 16);
  std::copy_n("VXEX", 4, out.begin() + static_cast<std::ptrdiff_t>(ExtensionAt));
  out[ExtensionAt + 4] = static_cast<uint8_t>(extensionVersion);
  out[ExtensionAt + 5] = 0;
  out[ExtensionAt + 6] = static_cast<uint8_t>(parts.size());
  out[ExtensionAt + 7] = 0;
  SetWord(out, ExtensionAt + 8, static_cast<uint32_t>(payload.size()));
  SetWord(out, ExtensionAt + 12, Crc32(payload.data(), payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Saving at frame S and resuming for N frames, at start-up and while
// running (loaded at frame K of another run), must show the same pictures,
// leave the same dump and save the same state as one run of S + N frames.
TEST_F(StateFiles, ResumedRunsCannotBeToldFromAStraightRun) {
  struct Case {
    const char* name;
    const char* program;  // in the Z80 folder
    const char* options;
    long save, frames;
    const char* expectInDump;  // what the save point must catch, in the dump at S
    bool heard;                // a chip holds a tone across the save point
  };
  const Case cases[] = {
      {"C-BIOS boot", "bench_busy.bin", "", 100, 60, "", false},
      {"busy program", "bench_busy.bin", "", 400, 60, "", false},
      {"command-engine fill", "command_fill.bin", "", 150, 40, "commandRunning 1\n", false},
      {"PSG and SCC tones", "tone_fixture.bin", "", 150, 40, "psgRegisters", true},
      {"OPLL and MSX-AUDIO tones", "fm_tone_fixture.bin", "-msxmusic -msxaudio", 150, 40, "opllRegisters", true},
      {"ADPCM playing", "adpcm_loop.bin", "-msxaudio", 150, 40, "adpcmRegisters", true},
      {"clock counting", "clock_probe.bin", "", 200, 120, "", false},
      {"MSX-AUDIO timers running", "msx_audio_probe.bin", "-msxaudio", 150, 100, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(At("straight"));
    fs::remove_all(At("resumed"));
    fs::remove_all(At("loaded"));
    fs::copy(fs::path(VEXA_Z80_DIR) / c.program, At("CASE.ROM"), fs::copy_options::overwrite_existing);
    const std::string options = std::string(c.options) + " CASE.ROM";
    const long total = c.save + c.frames;
    const CommandResult straightRun =
        Run("--frames " + std::to_string(total) +
            " --screenshot-every 1 straight --dump-state straight.txt --save-state straight.sta --wav straight.wav "
            "-state none " +
            options);
    ASSERT_EQ(straightRun.status, 0);
    const CommandResult saved =
        Run("--frames " + std::to_string(c.save) +
            " --dump-state saved.txt --save-state saved.sta --wav saved.wav -state none " + options);
    ASSERT_EQ(saved.status, 0);
    EXPECT_NE(ReadText(At("saved.txt")).find(c.expectInDump), std::string::npos);
    const CommandResult resumed = Run("--frames " + std::to_string(c.frames) +
                                      " --screenshot-every 1 resumed --dump-state resumed.txt --save-state "
                                      "resumed.sta --wav resumed.wav -state saved.sta " +
                                      options);
    ASSERT_EQ(resumed.status, 0);
    ASSERT_NE(resumed.output.find("Loading state from saved.sta...OK\n"), std::string::npos) << resumed.output;
    // Loaded while running, at frame 30 of a fresh run.
    const long at = 30;
    const CommandResult loaded =
        Run("--frames " + std::to_string(at + c.frames) +
            " --screenshot-every 1 loaded --dump-state loaded.txt --save-state loaded.sta --wav loaded.wav "
            "--load-state-at " +
            std::to_string(at) + ":saved.sta -state none " + options);
    ASSERT_EQ(loaded.status, 0);
    ASSERT_NE(loaded.output.find("Loading state from saved.sta...OK\n"), std::string::npos) << loaded.output;

    const std::string straightDump = ReadText(At("straight.txt"));
    EXPECT_TRUE(ReadText(At("resumed.txt")) == straightDump);
    EXPECT_TRUE(ReadText(At("loaded.txt")) == straightDump);
    EXPECT_TRUE(ReadBytes(At("resumed.sta")) == ReadBytes(At("straight.sta")));
    EXPECT_TRUE(ReadBytes(At("loaded.sta")) == ReadBytes(At("straight.sta")));
    // What the program prints after the save point (the clock's times, the
    // timers' counts) continues the saved run's printing.
    const std::string running = "RUNNING ROM CODE...\n", loadedHere = "Loading state from saved.sta...OK\n";
    EXPECT_EQ(Printed(saved.output, running) + Printed(resumed.output, running), Printed(straightRun.output, running));
    EXPECT_EQ(Printed(loaded.output, loadedHere), Printed(resumed.output, running));

    // The sound after the save point, sample for sample: the resumed run's
    // whole capture, and the tail of the run loaded while running.
    const std::vector<uint8_t> straightSound = WavData(At("straight.wav"));
    const size_t savedBytes = WavData(At("saved.wav")).size();
    ASSERT_LT(savedBytes, straightSound.size());
    const std::vector<uint8_t> after(straightSound.begin() + static_cast<std::ptrdiff_t>(savedBytes),
                                     straightSound.end());
    EXPECT_TRUE(WavData(At("resumed.wav")) == after);
    const std::vector<uint8_t> loadedSound = WavData(At("loaded.wav"));
    ASSERT_GE(loadedSound.size(), after.size());
    EXPECT_TRUE(std::equal(after.begin(), after.end(), loadedSound.end() - static_cast<std::ptrdiff_t>(after.size())));
    // A chip holding a tone is heard after the save point.
    if (c.heard) {
      EXPECT_GT(Loudness(after), 100.0);
    }

    // Every picture after the save point, at the same distance from it.
    std::map<long, fs::path> straight;
    for (const auto& [frame, path] : Pictures(At("straight")))
      if (frame >= c.save) straight[frame - c.save] = path;
    for (const auto& [folder, start] : {std::pair{std::string("resumed"), 0L}, std::pair{std::string("loaded"), at}}) {
      std::map<long, fs::path> run;
      for (const auto& [frame, path] : Pictures(At(folder)))
        if (frame >= start) run[frame - start] = path;
      ASSERT_EQ(run.size(), straight.size()) << folder;
      for (const auto& [offset, path] : straight) {
        ASSERT_TRUE(run.count(offset)) << folder << " has no picture at " << c.save << " + " << offset;
        EXPECT_TRUE(ReadBytes(run[offset]) == ReadBytes(path)) << folder << " differs at " << c.save << " + " << offset;
      }
    }
  }
}

TEST_F(StateFiles, FilesThatDoNotFitAreRefusedWithTheirReasonAndChangeNothing) {
  ASSERT_EQ(Run("--frames 30 --save-state good.sta GAME.ROM").status, 0);
  ASSERT_EQ(Run("--frames 5 --dump-state fresh.txt -state none.sta GAME.ROM").status, 0);
  const std::vector<uint8_t> good = ReadBytes(At("good.sta"));
  const size_t base = 1816 + 24 * 16384;  // the extension starts here
  ASSERT_GT(good.size(), base + 16);
  const size_t payload = base + 16;

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string extra;
    std::string reason;
  };
  std::vector<Case> cases;
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  // An extension changed and given a matching checksum, as a foreign or
  // newer writer would make it.
  auto resealed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = changed(at, value);
    SetWord(b, base + 12, Crc32(b.data() + payload, Word(b, base + 8)));
    return b;
  };
  cases.push_back({"version 1", changed(4, 0x01), "", "unknown version 1"});
  cases.push_back({"magic", changed(0, 'X'), "", "not a state file"});
  cases.push_back({"checksum", changed(7, static_cast<uint8_t>(good[7] + 1)), "", "made with other ROMs"});
  cases.push_back({"RAM pages", good, "-ram 32", "made with other memory sizes"});
  // Cut at every block boundary, and one byte short of the end.
  const std::pair<size_t, const char*> cuts[] = {{16, "block 1 (processor)"},
                                                 {92, "block 2 (PPI)"},
                                                 {104, "block 3 (VDP registers)"},
                                                 {168, "block 4 (VDP status)"},
                                                 {184, "block 5 (palette)"},
                                                 {248, "block 6 (PSG ports)"},
                                                 {332, "block 7 (OPLL ports)"},
                                                 {488, "block 8 (reserved)"},
                                                 {792, "block 9 (machine)"},
                                                 {1816, "block 10 (RAM)"},
                                                 {1816 + 16 * 16384, "block 11 (VRAM)"},
                                                 {base - 1, "block 11 (VRAM)"}};
  for (const auto& [cut, block] : cuts)
    cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut), "",
                     std::string("truncated at ") + block});
  cases.push_back({"foreign data after the last block", changed(base, 'Q'), "", "unknown data after the last block"});
  cases.push_back({"extension version", changed(base + 4, 9), "", "unknown extension version 9"});
  cases.push_back({"extension byte damaged", changed(payload + 40, good[payload + 40] ^ 0x10), "",
                   "bad checksum in the extension"});
  cases.push_back({"extension cut", std::vector<uint8_t>(good.begin(), good.begin() + payload + 100), "",
                   "the extension is truncated"});
  cases.push_back({"extension header cut", std::vector<uint8_t>(good.begin(), good.begin() + base + 7), "",
                   "the extension is truncated"});
  // A part of no bytes: the reader must not copy from a null buffer.
  {
    std::vector<uint8_t> b = good;
    SetWord(b, payload + 6, 0);
    SetWord(b, base + 12, Crc32(b.data() + payload, Word(b, base + 8)));
    cases.push_back({"part of length 0", b, "", "damaged extension part VDPT: ends early"});
  }
  // The first part's frame countdown (after its tag, version, length and one
  // byte).
  cases.push_back({"value out of range", resealed(payload + 14, 0x40), "",
                   "damaged extension part VDPT: frame countdown out of range"});
  const std::vector<Part> parts = PartsOf(good);
  ASSERT_EQ(parts.size(), 12u);
  {
    std::vector<Part> newer = parts;
    newer[5].version = 2;
    cases.push_back({"part of a newer version", WithParts(good, newer), "",
                     "extension part PSG  is of version 2, newer than this program reads (1)"});
    std::vector<Part> twice = parts;
    twice.push_back(parts[3]);
    cases.push_back({"part twice", WithParts(good, twice), "", "the extension holds part KEYS twice"});
    std::vector<Part> longer = parts;
    longer[0].bytes.push_back(0);
    cases.push_back(
        {"part with a byte too many", WithParts(good, longer), "", "damaged extension part VDPT: 1 bytes too many"});
    std::vector<uint8_t> miscounted = good;
    miscounted[base + 6] = 10;
    cases.push_back({"part count", miscounted, "", "the extension holds 12 parts, not the 10 its header says"});
    // A part's length beyond the payload, with the checksum made right.
    std::vector<uint8_t> beyond = good;
    SetWord(beyond, payload + 6, 0x7FFFFFFF);
    SetWord(beyond, base + 12, Crc32(beyond.data() + payload, Word(beyond, base + 8)));
    cases.push_back({"part length beyond the end", beyond, "", "the extension's part VDPT is truncated"});
    // The first version's files: parts in the table's order only.
    std::vector<Part> swapped = parts;
    std::swap(swapped[0], swapped[1]);
    cases.push_back({"first version, parts out of order", WithParts(good, swapped, 1), "",
                     "unknown extension part 'CMDE' where VDPT belongs"});
  }
  for (const Case& c : cases) {
    WriteBytes(At("bad.sta"), c.bytes);
    // Loaded while running: refused with its reason, the machine goes on as
    // it was, and the run ends with status 2.
    const CommandResult run =
        Run("--frames 5 --dump-state after.txt --load-state-at 1:bad.sta -state none.sta " + c.extra + " GAME.ROM");
    EXPECT_EQ(run.status, 2) << c.name;
    const size_t at = run.output.find("Loading state from bad.sta...FAILED: ");
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(line.find(c.reason), std::string::npos) << c.name << ": " << line;
    if (c.extra.empty()) {
      EXPECT_TRUE(ReadText(At("after.txt")) == ReadText(At("fresh.txt"))) << c.name;
    }
    // Named with -state: refused before anything runs, with status 2.
    fs::remove(At("after.txt"));
    const CommandResult named = Run("--frames 5 --dump-state after.txt -state bad.sta " + c.extra + " GAME.ROM");
    EXPECT_EQ(named.status, 2) << c.name << "\n" << named.output;
    const size_t refused = named.output.find("'bad.sta' (-state bad.sta): ");
    ASSERT_NE(refused, std::string::npos) << c.name << "\n" << named.output;
    EXPECT_NE(named.output.substr(refused, named.output.find('\n', refused) - refused).find(c.reason),
              std::string::npos)
        << c.name << "\n"
        << named.output;
    EXPECT_EQ(named.output.find("RUNNING ROM CODE"), std::string::npos) << c.name;
    EXPECT_FALSE(fs::exists(At("after.txt"))) << c.name;
  }

  // The base blocks alone (a file of the base format) still load.
  WriteBytes(At("base.sta"), std::vector<uint8_t>(good.begin(), good.begin() + base));
  const CommandResult run = Run("--frames 2 -state base.sta GAME.ROM");
  EXPECT_NE(run.output.find("Loading state from base.sta...OK\n"), std::string::npos) << run.output;

  // Another cartridge gives another checksum.
  std::vector<uint8_t> otherRom = ReadBytes(At("GAME.ROM"));
  otherRom[0x20] ^= 0x01;  // within the bytes the checksum counts, past the header
  WriteBytes(At("OTHER.ROM"), otherRom);
  const CommandResult other = Run("--frames 2 -state good.sta OTHER.ROM");
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.output.find("Loading state from good.sta...FAILED: made with other ROMs\n"), std::string::npos)
      << other.output;
}

TEST_F(StateFiles, PartsThatAFileLacksOrThisProgramDoesNotKnow) {
  // Saved at frame 30 and resumed for 10 frames, as one run of 40.
  ASSERT_EQ(Run("--frames 30 --save-state good.sta -state none GAME.ROM").status, 0);
  ASSERT_EQ(Run("--frames 40 --dump-state straight.txt -state none GAME.ROM").status, 0);
  const std::vector<uint8_t> good = ReadBytes(At("good.sta"));
  const std::vector<Part> parts = PartsOf(good);
  ASSERT_EQ(parts.size(), 12u);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string note;  // the message after the load; empty: none
    bool exact;        // goes on as the straight run
  };
  std::vector<Case> cases;
  cases.push_back({"as written", good, "", true});
  cases.push_back({"first extension version", WithParts(good, parts, 1), "", true});
  std::vector<Part> foreign = parts;
  foreign.insert(foreign.begin(), Part{"NEW1", 9, {1, 2, 3}});
  foreign.push_back(Part{"ZZZZ", 1, {}});
  cases.push_back({"unknown parts", WithParts(good, foreign),
                   "State file bad.sta: parts this program does not know, skipped: 'NEW1', 'ZZZZ'\n", true});
  std::vector<Part> reordered(parts.rbegin(), parts.rend());
  cases.push_back({"parts in another order", WithParts(good, reordered), "", true});
  for (size_t i = 0; i < parts.size(); ++i) {
    std::vector<Part> lacking = parts;
    lacking.erase(lacking.begin() + static_cast<std::ptrdiff_t>(i));
    std::string tag = parts[i].tag;
    tag.erase(tag.find_last_not_of(' ') + 1);
    cases.push_back({"without " + tag, WithParts(good, lacking),
                     "State file bad.sta: parts not in the file, left at their reset state: " + tag + "\n", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(At("bad.sta"), c.bytes);
    const CommandResult run = Run("--frames 10 --dump-state after.txt -state bad.sta GAME.ROM");
    ASSERT_EQ(run.status, 0);
    const std::string loaded = "Loading state from bad.sta...OK\n";
    ASSERT_NE(run.output.find(loaded), std::string::npos) << run.output;
    if (c.note.empty()) {
      EXPECT_EQ(run.output.find("State file"), std::string::npos) << run.output;
    } else {
      EXPECT_NE(run.output.find(loaded + c.note), std::string::npos) << run.output;
    }
    if (c.exact) {
      EXPECT_TRUE(ReadText(At("after.txt")) == ReadText(At("straight.txt")));
    }
  }

  // Loaded while running, the same message follows the load's.
  const CommandResult running = Run("--frames 10 --load-state-at 5:bad.sta -state none GAME.ROM");
  EXPECT_NE(running.output.find("Loading state from bad.sta...OK\nState file bad.sta: parts not in the file, left at "
                                "their reset state: CART\n"),
            std::string::npos)
      << running.output;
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

TEST_F(StateFiles, ButtonsSaveAndLoadTheCurrentSlot) {
  // R+L saves to the name start-up derived from the cartridge; R+X loads it
  // back into the running machine at frame 101, which then goes on as the
  // machine did from frame 51, where R+L saved it.
  ASSERT_EQ(Run("--frames 81 --dump-state straight.txt -state none GAME.ROM").status, 0);
  const CommandResult run = Run("--frames 131 --press 50:R+L:1 --press 100:R+X:1 --dump-state loaded.txt GAME.ROM");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(At("GAME.sta")));
  EXPECT_TRUE(ReadText(At("loaded.txt")) == ReadText(At("straight.txt")));

  // R+Y picks slot 1: the save and the load use GAME1.sta.
  fs::remove(At("GAME.sta"));
  const CommandResult slot =
      Run("--frames 131 --press 10:R+Y:1 --press 50:R+L:1 --press 100:R+X:1 --dump-state slot.txt GAME.ROM");
  ASSERT_EQ(slot.status, 0) << slot.output;
  EXPECT_TRUE(fs::exists(At("GAME1.sta")));
  EXPECT_FALSE(fs::exists(At("GAME.sta")));
  EXPECT_TRUE(ReadText(At("slot.txt")) == ReadText(At("straight.txt")));

  // Loading an empty slot says so and changes nothing.
  const CommandResult empty =
      Run("--frames 60 --press 10:R+Y:1 --press 11:R+Y:1 --press 40:R+X:1 --dump-state empty.txt GAME.ROM");
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.output.find("State slot 2 is empty: there is no GAME2.sta\n"), std::string::npos) << empty.output;
  EXPECT_EQ(empty.output.find("FAILED"), std::string::npos) << empty.output;
}

// A --load-state-at file that is missing or refused, or a --save-state file
// that cannot be written, is said on standard error with its reason; the run
// goes on and ends with status 2.
TEST_F(StateFiles, ScriptedLoadsAndSavesThatFailSayWhyAndEndWithStatus2) {
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"--load-state-at 5:missing.sta", "Loading state from missing.sta...FAILED: No such file or directory\n"},
      {"--save-state nowhere/out.sta",
       "vexa-headless: cannot save the state to 'nowhere/out.sta': cannot create it: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const CommandResult run = Run(std::string("--frames 10 ") + c.options + " -state none GAME.ROM");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("EXITED at PC"), std::string::npos) << run.output;
  }
}

TEST_F(StateFiles, EveryRequestOfOneFrameIsCarriedOutInOrder) {
  // Five loads at the last frame, then the save the run ends with: each one
  // is carried out, none dropped.
  ASSERT_EQ(Run("--frames 20 --save-state a.sta GAME.ROM").status, 0);
  std::string loads;
  for (int i = 0; i < 5; ++i) loads += " --load-state-at 10:a.sta";
  const CommandResult run = Run("--frames 10 --save-state out.sta" + loads + " -state none GAME.ROM");
  EXPECT_EQ(run.status, 0) << run.output;
  size_t loaded = 0;
  for (size_t at = 0; (at = run.output.find("Loading state from a.sta...OK\n", at)) != std::string::npos; ++at)
    ++loaded;
  EXPECT_EQ(loaded, 5u) << run.output;
  // The save came after the loads: it holds the loaded machine.
  EXPECT_TRUE(ReadBytes(At("out.sta")) == ReadBytes(At("a.sta")));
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
  ASSERT_TRUE(LoadState(file.c_str())) << StateRefusal();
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

TEST_F(StateInProcess, ARunningCommandGoesOnAfterALoadButNotFromTheBaseBlocksAlone) {
  // GRAPHIC 7 and an LMMV of 16 x 16 pixels started with too little budget
  // to finish.
  VdpWriteRegister(0, 0x0E);
  VdpWriteRegister(1, 0x40);
  VdpWriteRegister(40, 16);
  VdpWriteRegister(42, 16);
  VdpWriteRegister(44, 0x5A);
  commandState.budget = 5000;
  VdpWriteRegister(46, 0x80);
  ASSERT_NE(commandState.activeStep, nullptr);
  const CommandState running = commandState;
  ASSERT_TRUE(SaveState(file.c_str()));

  VdpReset();
  commandState = CommandState{};
  ASSERT_TRUE(LoadState(file.c_str())) << StateRefusal();
  EXPECT_EQ(commandState.activeStep, running.activeStep);
  EXPECT_EQ(commandState.curDx, running.curDx);
  EXPECT_EQ(commandState.dy, running.dy);
  EXPECT_EQ(commandState.budget, running.budget);
  vdp.registers[15] = 2;
  EXPECT_EQ(PortRead(0x99) & StatusCE, StatusCE);
  for (int line = 0; line < 40; ++line) CommandTick();
  EXPECT_EQ(commandState.activeStep, nullptr);
  EXPECT_EQ(vram[15 * 256 + 15], 0x5A);

  // The base blocks alone do not hold the command: none runs, and S#2 does
  // not say one does, or a program waiting for its end would wait for ever.
  std::vector<uint8_t> base = FileBytes();
  base.resize(StateFileSize());
  SetFileBytes(base);
  VdpReset();
  vdp.status[2] |= StatusCE;
  ASSERT_TRUE(LoadState(file.c_str())) << StateRefusal();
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

// The base blocks hold only window banks; the cartridges' part brings back
// what they cannot: an ASCII8 SRAM shown at 0xA000 with its bytes, and a
// NEO16's 12-bit segments.
TEST_F(StateInProcess, CartridgeWindowsAndSramComeBackWithTheirPart) {
  std::vector<uint8_t> romA(16 * PageSize, 0x00), romB(512 * PageSize, 0x00), backup(PageSize, 0xFF);
  for (int block = 0; block < 512; ++block) romB[block * PageSize] = static_cast<uint8_t>(block >> 1);
  cartridgeRom[0] = romA.data();
  cartridgeBlockMask[0] = 15;
  machineConfig.mapperTypeA = MapperAscii8Sram8;
  cartridgeExtras[0].sram = backup.data();
  cartridgeExtras[0].sramBytes = PageSize;
  cartridgeRom[1] = romB.data();
  cartridgeBlockMask[1] = 511;
  machineConfig.mapperTypeB = MapperNeo16;
  SetPrimarySlots(0xD4);      // A in 0x4000-0xBFFF
  MemoryWrite(0x7800, 0x10);  // SRAM at 0xA000
  MemoryWrite(0xA005, 0x99);
  SetPrimarySlots(0xE4);      // B in 0x8000-0xBFFF
  MemoryWrite(0x9001, 0x01);  // NEO16 register 0's high byte, repeated at 0x9000: segment 0x100
  MemoryWrite(0xB000, 0x07);  // register 2's low byte: segment 7 at 0x8000
  ASSERT_EQ(MemoryRead(0x8000), 7);
  ASSERT_TRUE(SaveState(file.c_str()));

  MemoryWrite(0xB000, 0x02);
  backup[5] = 0;
  ASSERT_TRUE(LoadState(file.c_str()));
  EXPECT_EQ(MemoryRead(0x8000), 7);
  EXPECT_EQ(cartridgeExtras[1].neoSegments[0], 0x100);
  SetPrimarySlots(0xD4);
  EXPECT_EQ(MemoryRead(0xA005), 0x99);
  MemoryWrite(0xA006, 0x98);  // still the SRAM
  EXPECT_EQ(backup[6], 0x98);
  ForgetCartridges();
  ClearCartridgeBlockMasks();
}

TEST_F(StateInProcess, AReaderOfTheBaseBlocksIgnoresTheExtension) {
  // Even a damaged extension: the base blocks' reader never looks at it.
  LoadProgram();
  ASSERT_TRUE(SaveState(file.c_str()));
  std::vector<uint8_t> b = FileBytes();
  ASSERT_GT(b.size(), StateFileSize());
  for (size_t i = StateFileSize(); i < b.size(); ++i) b[i] ^= 0x5A;
  SetFileBytes(b);
  z80 = Z80State{};
  EXPECT_FALSE(LoadState(file.c_str()));
  EXPECT_EQ(z80.pc.word, 0);
  ASSERT_TRUE(LoadState(file.c_str(), StateReading::BaseOnly)) << StateRefusal();
  EXPECT_EQ(z80.pc.word, 0x0100);
}

TEST(StateSlots, SlotsAddTheirNumberBeforeTheExtension) {
  const struct {
    const char* stateFile;
    int slot;
    const char* name;
  } cases[] = {
      {"GAME.sta", 0, "GAME.sta"},
      {"GAME.sta", 3, "GAME3.sta"},
      {"games/v1.2/GAME.sta", 9, "games/v1.2/GAME9.sta"},
      {"games/v1.2/GAME", 2, "games/v1.2/GAME2"},
      {"state", 1, "state1"},
  };
  for (const auto& c : cases) {
    machineConfig.stateFileName = c.stateFile;
    char name[256];
    StateSlotFileName(c.slot, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.stateFile << " slot " << c.slot;
  }
  machineConfig.stateFileName = nullptr;
}

TEST_F(StateInProcess, StatesSaveAndLoadAtEveryRamSize) {
  // The header keeps the page count in its low byte: 256 pages are written
  // as 0, and such a file still tells 256 pages from every other size.
  for (const int pages : {4, 8, 16, 128, 256}) {
    SCOPED_TRACE(pages);
    machineConfig.ramPages = pages;
    ram.assign(static_cast<size_t>(pages) * SegmentSize, 0xFF);
    ramData = ram.data();
    ramSegmentMask = static_cast<uint8_t>(pages - 1);
    ram[ram.size() - 1] = 0x5A;  // the last segment's last byte
    ASSERT_TRUE(SaveState(file.c_str()));
    std::vector<uint8_t> b = FileBytes();
    EXPECT_EQ(b[5], static_cast<uint8_t>(pages));
    ram.back() = 0;
    ASSERT_TRUE(LoadState(file.c_str())) << StateRefusal();
    EXPECT_EQ(ram.back(), 0x5A);

    // A file of another size is refused, naming both.
    b[5] = static_cast<uint8_t>(pages == 256 ? 128 : 0);
    SetFileBytes(b);
    EXPECT_FALSE(LoadState(file.c_str()));
    EXPECT_NE(std::string(StateRefusal())
                  .find("made with other memory sizes (" + std::to_string(pages == 256 ? 128 : 256) + " RAM"),
              std::string::npos)
        << StateRefusal();
  }
}

}  // namespace
