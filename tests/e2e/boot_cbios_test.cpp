// The free C-BIOS boots on every model: what it leaves behind after a few
// hundred frames shows that slots, mapper, ports, VDP and interrupts work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boot_support.h"

namespace {

constexpr long Frames = 300;
constexpr uint16_t Jiffy = 0xFC9E;   // BIOS frame counter, counted by the interrupt handler
constexpr uint16_t Exbrsa = 0xFAF8;  // slot of the sub-ROM on MSX2 and later

MachineDump BootAndDump(const char* model, const std::string& tag) {
  const std::string dumpFile =
      std::filesystem::temp_directory_path() / ("vexa-boot-" + tag + "-" + std::to_string(getpid()) + ".txt");
  const std::string folder = CopyOfRunFolder("vexa-boot-" + tag);
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames " + std::to_string(Frames) +
                                           " --time 2026-06-01T12:00:00 --dump-state " + dumpFile + " " + model,
                                       folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\n"), std::string::npos) << run.output;
  MachineDump dump = ReadMachineDump(dumpFile);
  std::filesystem::remove(dumpFile);
  std::filesystem::remove_all(folder);
  return dump;
}

TEST(BootCbios, EveryModelReachesTheBiosScreenWithInterruptsRamAndSubRom) {
  const struct {
    const char* option;
    int model;
    uint8_t identification;  // S#1 bits 1-5
    uint8_t subRomSlot;      // EXBRSA: expanded slot 3-1, or none
  } models[] = {{"-msx1", 0, 0x00, 0x00}, {"-msx2", 1, 0x00, 0x87}, {"-msx2+", 2, 0x04, 0x87}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.option);
    const MachineDump dump = BootAndDump(m.option, m.option + 1);
    ASSERT_EQ(dump.Number("model", 10), m.model);
    const std::vector<uint8_t> memory = dump.Bytes("memory");
    const std::vector<uint8_t> vram = dump.Bytes("vram");
    const std::vector<uint8_t> registers = dump.Bytes("registers");
    const std::vector<uint8_t> status = dump.Bytes("status");
    ASSERT_EQ(memory.size(), 65536u);
    ASSERT_GE(vram.size(), 16384u);
    ASSERT_EQ(registers.size(), 64u);

    // GRAPHIC 1 with the display and the frame interrupt on, and the BIOS
    // tables at their standard places.
    EXPECT_EQ(dump.Number("screenMode", 10), 1);
    EXPECT_EQ(registers[1] & 0x60, 0x60);
    EXPECT_EQ(dump.Number("nameTable"), 0x1800);
    EXPECT_EQ(dump.Number("colourTable"), 0x2000);
    EXPECT_EQ(dump.Number("patternTable"), 0x0000);
    EXPECT_EQ(dump.Number("spriteAttributes"), 0x1B00);
    EXPECT_EQ(dump.Number("spritePatterns"), 0x3800);
    // The font is in the pattern table and the banner in the name table.
    EXPECT_NE(vram[0x43 * 8] | vram[0x43 * 8 + 1] | vram[0x43 * 8 + 2], 0) << "pattern of 'C'";
    for (int row = 0; row < 8; ++row) EXPECT_EQ(vram[0x20 * 8 + row], 0) << "pattern of ' '";
    const std::string names(vram.begin() + 0x1800, vram.begin() + 0x1800 + 768);
    EXPECT_NE(names.find("C-BIOS"), std::string::npos);
    EXPECT_EQ(status[1] & 0x3E, m.identification);

    // The interrupt handler ran in most frames.
    const int jiffy = memory[Jiffy] | memory[Jiffy + 1] << 8;
    EXPECT_GE(jiffy, Frames * 3 / 4);
    EXPECT_LE(jiffy, Frames);

    // RAM found in slot 3-2 and selected in the upper 32 KB.
    const std::vector<uint8_t> primary = dump.Bytes("primarySlot");
    const std::vector<uint8_t> secondary = dump.Bytes("secondarySlot");
    ASSERT_EQ(primary.size(), 4u);
    EXPECT_EQ(primary[2], 3);
    EXPECT_EQ(primary[3], 3);
    EXPECT_EQ(secondary[2], 2);
    EXPECT_EQ(secondary[3], 2);
    EXPECT_EQ(memory[0xFFFF], static_cast<uint8_t>(~memory[0xFCC5 + 3])) << "sub-slot register as the BIOS keeps it";

    EXPECT_EQ(memory[Exbrsa], m.subRomSlot);
  }
}

TEST(BootCbios, TheSameCommandLineGivesTheSameMachine) {
  const MachineDump first = BootAndDump("-msx2+", "again1");
  const MachineDump second = BootAndDump("-msx2+", "again2");
  ASSERT_FALSE(first.values.empty());
  for (const auto& [name, value] : first.values) EXPECT_EQ(value, second.values.at(name)) << name;
}

}  // namespace
