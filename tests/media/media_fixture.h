// Shared set-up of the media tests: a flat 64 KB RAM in slot 3-2 in all four
// pages, empty drives, and scratch files in a folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "cpu/z80.h"
#include "machine/config.h"
#include "machine/trap_table.h"
#include "media/bios_traps.h"
#include "media/disk.h"
#include "memory/memory.h"

// Entry addresses of the trapped routines.
constexpr uint16_t TrapTapion = 0x00E1, TrapTapin = 0x00E4, TrapTapiof = 0x00E7, TrapTapoon = 0x00EA,
                   TrapTapout = 0x00ED, TrapTapoof = 0x00F0, TrapStmotr = 0x00F3, TrapPhydio = 0x4010,
                   TrapDskchg = 0x4013, TrapGetdpb = 0x4016, TrapDskfmt = 0x401C, TrapDrvstp = 0x401F;

// A state about to return from the trap at entry.
inline Z80State At(uint16_t entry) {
  Z80State state{};
  state.pc.word = static_cast<uint16_t>(entry + 2);
  return state;
}

inline Z80State RunTrap(Z80State state) {
  HandleBiosTrap(state);
  return state;
}

inline bool Carry(const Z80State& state) { return state.af.low & FlagC; }

class MediaTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  std::vector<uint8_t> empty = std::vector<uint8_t>(0x4000, 0xFF);
  std::filesystem::path folder;

  void SetUp() override {
    machineConfig = MachineConfig{};
    emptyPage = empty.data();
    for (auto& slot : slotMap)
      for (auto& sub : slot)
        for (auto& page : sub) page = emptyPage;
    for (int page = 0; page < 8; ++page) slotMap[3][2][page] = ram.data() + page * PageSize;
    SetPrimarySlots(0xFF);
    subslotRegister = 0;
    SetSubslotRegister(0xAA);
    ChangeDisk(0, nullptr);
    ChangeDisk(1, nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("vexa-media-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }

  void TearDown() override {
    ChangeDisk(0, nullptr);
    ChangeDisk(1, nullptr);
    std::filesystem::remove_all(folder);
  }

  std::string Path(const std::string& name) const { return (folder / name).string(); }

  // An image of `sectors` sectors, sector n filled with byte n + 1 (mod 256).
  std::string MakeImage(const std::string& name, int sectors) const {
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * DiskSectorSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i / DiskSectorSize + 1);
    return WriteFile(name, bytes);
  }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

 public:
  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Runs a shell command (mtools); returns its exit status.
  static int Shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};
