// A Game Master 2 cartridge on the real machine keeps its SRAM across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CartridgeRun, GameMaster2SramCountsTheRuns) {
  const std::string folder = CopyOfRunFolder("vexa-sram-run");
  std::vector<uint8_t> rom = Bytes(fs::path(VEXA_Z80_DIR) / "sram_counter.bin");
  ASSERT_EQ(rom.size(), 8192u);
  rom.resize(65536, 0xFF);  // 64 KB: large enough to switch banks
  std::ofstream(fs::path(folder) / "gm2.rom", std::ios::binary)
      .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
  const std::string command = HeadlessProgram() + " --frames 200 -rom 6 gm2.rom";
  const fs::path save = fs::path(folder) / "GMASTER2.RAM";

  const CommandResult first = RunCommand(command, folder);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("  Cartridge A: 64kB GMASTER2/SRAM ROM...starts at 4010h...OK\n"), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("Writing GMASTER2.RAM...OK\n"), std::string::npos) << first.output;
  std::vector<uint8_t> saved = Bytes(save);
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(saved[0], 0x00);  // 0xFF + 1

  const CommandResult second = RunCommand(command, folder);
  EXPECT_NE(second.output.find("loading GMASTER2.RAM...OK\n"), std::string::npos) << second.output;
  saved = Bytes(save);
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(saved[0], 0x01);

  // A save that cannot be written keeps the old file, says why, and the run
  // ends with status 3.
  fs::create_directory(fs::path(folder) / "GMASTER2.RAM.tmp");
  const CommandResult third = RunCommand(command, folder);
  EXPECT_EQ(third.status, 3) << third.output;
  EXPECT_NE(third.output.find("Writing GMASTER2.RAM...FAILED\n"), std::string::npos) << third.output;
  EXPECT_NE(third.output.find("GMASTER2.RAM not written, the cartridge's SRAM is not saved: cannot create it: Is a "
                              "directory\n"),
            std::string::npos)
      << third.output;
  EXPECT_EQ(Bytes(save)[0], 0x01);
  fs::remove_all(folder);
}

// The battery SRAM of an ASCII8 cartridge with 8 KB SRAM, beside its image.
TEST(CartridgeRun, AsciiSramCountsTheRunsBesideTheImage) {
  const std::string folder = CopyOfRunFolder("vexa-ascii-sram-run");
  std::vector<uint8_t> rom = Bytes(fs::path(VEXA_Z80_DIR) / "ascii_sram_counter.bin");
  ASSERT_EQ(rom.size(), 8192u);
  rom.resize(65536 - 1000, 0xFF);  // 64 KB less a few bytes: padded, and large enough to switch banks
  std::ofstream(fs::path(folder) / "game.rom", std::ios::binary)
      .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
  const std::string command = HeadlessProgram() + " --frames 200 -rom ASCII8-SRAM8 game.rom";
  const fs::path save = fs::path(folder) / "game.SRM";

  for (uint8_t count : {0x00, 0x01}) {  // 0xFF + 1, then one more
    const CommandResult run = RunCommand(command, folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("  Cartridge A: 64kB ASCII8-SRAM8 ROM (64536 bytes, padded with FFh)...starts at 4010h"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(count ? "loading game.SRM...OK\n" : "SRAM of cartridge A...OK\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Writing game.SRM...OK\n"), std::string::npos) << run.output;
    const std::vector<uint8_t> saved = Bytes(save);
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved[0], count);
  }
  fs::remove_all(folder);
}

}  // namespace
