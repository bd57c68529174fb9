// The trap table against a started machine: every address that start-up
// patches in the BIOS and disk ROM images reaches the handler of its MSX
// entry, told apart by what each does with the same registers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/machine.h"
#include "machine/trap_table.h"
#include "media/disk.h"
#include "media/tape.h"
#include "memory/memory.h"
#include "support/host.h"
#include "support/test_host.h"
#include "video/renderer.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Addresses where an image holds the trap followed by RET.
std::set<uint16_t> PatchedAddresses(const uint8_t* image, size_t size, uint16_t base) {
  std::set<uint16_t> found;
  for (size_t i = 0; i + 2 < size; ++i)
    if (image[i] == 0xED && image[i + 1] == 0xFE && image[i + 2] == 0xC9) found.insert(static_cast<uint16_t>(base + i));
  return found;
}

// An MSX2+ with blank system ROMs and a disk ROM, started for one frame.
class TrapTable : public testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vexa-traps-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    WriteBytes("msx2p.rom", std::vector<uint8_t>(32768));
    WriteBytes("msx2pext.rom", std::vector<uint8_t>(16384));
    WriteBytes("disk.rom", std::vector<uint8_t>(16384));
    SetHost(&oneFrameHost);
    InstallRenderers();
    char program[] = "vexa";
    char* argv[] = {program, nullptr};
    ParseCommandLine(1, argv);
    testing::internal::CaptureStdout();
    StartMachine();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    testing::internal::CaptureStdout();
    StopMachine();
    testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  fs::path previous, folder;
};

const std::vector<uint8_t> Header(CassetteHeader, CassetteHeader + 8);

// Each entry called with F = FF (so PHYDIO writes), BC = 02F9, DE = 0010,
// HL = C000, interrupts off and disk messages on; no disk in either drive
// and the given cassette.
struct TrapCase {
  uint16_t address;
  const char* name;
  uint8_t a;
  std::vector<uint8_t> tape;
  uint16_t af;  // after the call
  bool iff1;
  const char* printed;
  std::vector<uint8_t> tapeAfter;
};

// clang-format off
const TrapCase trapCases[] = {
    {0x00E1, "TAPION", 0x00, Header, 0x00FE, false, "TAPE: Looking for header...OK\n", Header},
    {0x00E4, "TAPIN",  0x00, {0x42}, 0x42FE, false, "", {0x42}},
    {0x00E7, "TAPIOF", 0x00, {},     0x00FE, false, "", {}},
    {0x00EA, "TAPOON", 0x00, {},     0x00FE, false, "", Header},
    {0x00ED, "TAPOUT", 0x99, {},     0x99FE, false, "", {0x99}},
    {0x00F0, "TAPOOF", 0x00, {},     0x00FE, false, "", {}},
    {0x00F3, "STMOTR", 0x00, {},     0x00FE, false, "", {}},
    {0x4010, "PHYDIO", 0x00, {},     0x0201, true,
     "WRITE DISK A: 2 sectors starting from 0010h [buffer at C000h]\n", {}},
    {0x4013, "DSKCHG", 0x00, {},     0x0201, true,  "CHECK DISK A\n", {}},
    {0x4016, "GETDPB", 0x00, {},     0x0201, false, "", {}},
    {0x401C, "DSKFMT", 0x03, {},     0x0C01, true,  "", {}},  // no such format choice
    {0x401F, "DRVSTP", 0x00, {},     0x00FF, false, "", {}},
};
// clang-format on

TEST_F(TrapTable, EveryPatchedAddressReachesItsHandler) {
  std::set<uint16_t> patched = PatchedAddresses(slotMap[0][0][0], 32768, 0x0000);
  const std::set<uint16_t> disk = PatchedAddresses(slotMap[3][1][2], 16384, 0x4000);
  patched.insert(disk.begin(), disk.end());
  std::set<uint16_t> expected;
  for (const TrapCase& c : trapCases) expected.insert(c.address);
  ASSERT_EQ(patched, expected);

  machineConfig.verbose = 4;
  ChangeDisk(0, nullptr);
  ChangeDisk(1, nullptr);
  for (const TrapCase& c : trapCases) {
    SCOPED_TRACE(c.name);
    const fs::path tapeFile = folder / (std::string(c.name) + ".cas");
    WriteBytes(tapeFile, c.tape);
    tapeStream = std::fopen(tapeFile.c_str(), "r+b");
    ASSERT_NE(tapeStream, nullptr);

    Z80State state{};
    state.pc.word = static_cast<uint16_t>(c.address + 2);
    state.af.word = static_cast<uint16_t>(c.a << 8 | 0xFF);
    state.bc.word = 0x02F9;
    state.de.word = 0x0010;
    state.hl.word = 0xC000;
    testing::internal::CaptureStdout();
    HandleBiosTrap(state);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    std::fclose(tapeStream);
    tapeStream = nullptr;

    EXPECT_EQ(state.af.word, c.af) << std::hex << state.af.word;
    EXPECT_EQ((state.interruptState & Iff1Bit) != 0, c.iff1);
    EXPECT_EQ(state.pc.word, c.address + 2);
    EXPECT_EQ(state.bc.word & 0xFF, 0xF9);
    EXPECT_EQ(ReadBytes(tapeFile), c.tapeAfter);
    const TrapEntry* entry = FindTrap(c.address);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, c.name);
  }
}

}  // namespace
