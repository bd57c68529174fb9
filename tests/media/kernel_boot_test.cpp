// End to end: disks boot through our disk kernel on the free ROMs, as the
// common MSX-DOS boot sector does.
#include "kernel_fixture.h"

using KernelBootTest = KernelDiskTest;

TEST_F(KernelBootTest, ALoaderBootSectorReadsItsFileThroughTheKernel) {
  for (const char* model : {"-msx1", "-msx2+"}) {
    SCOPED_TRACE(model);
    const std::string image = MakeDisk("loader.dsk");
    ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("loader_file")) + " ::LOADER.BIN")), 0);
    PlaceBootProgram(image, Z80("loader_boot"));
    const auto before = MediaTest::ReadFile(image);
    const CommandResult run =
        RunCommand(HeadlessProgram() + " --frames 300 --dump-state dump.txt " + model + " -diska loader.dsk", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("LOADER: whole"), std::string::npos) << run.output;
    EXPECT_NE(VramOfDump(folder + "/dump.txt").find(Hex("LOADER RAN")), std::string::npos);
    EXPECT_EQ(MediaTest::ReadFile(image), before) << "reading writes nothing";
  }
}

TEST_F(KernelBootTest, ABootProgramThatFindsNoFileGoesBackToTheBios) {
  const std::string image = MakeDisk("empty.dsk");
  PlaceBootProgram(image, Z80("loader_boot"));
  const CommandResult run =
      RunCommand(HeadlessProgram() + " --frames 400 --dump-state dump.txt -diska empty.dsk", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\nF"), std::string::npos) << run.output;
  EXPECT_NE(VramOfDump(folder + "/dump.txt").find(Hex("No cartridge found")), std::string::npos)
      << "the BIOS went on with its own stack";
}

// Game boot programs read their sectors without the kernel: through the
// BIOS's PHYDIO, which reaches the disk ROM by its hook, or by CALSLT to the
// disk ROM's slot as the work area names it, in either call of the boot.
TEST_F(KernelBootTest, ABootProgramReadsSectorsThroughTheBiosAndTheDiskRomsSlot) {
  for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
    SCOPED_TRACE(model);
    const std::string image = MakeDisk("phydio.dsk");
    PlaceBootProgram(image, Z80("phydio_boot"));
    const CommandResult run = RunCommand(HeadlessProgram() + " --frames 300 " + model + " -diska phydio.dsk", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("AF900BF900CF900DF900"), std::string::npos) << run.output;
  }
}

// A boot program of the MSX-DOS kind runs the disk's MSXDOS.SYS at 0100h;
// where the disk has none, the ROMs come back and our interpreter runs the
// disk's program.
TEST_F(KernelBootTest, ASystemBootSectorRunsMsxdosSysOrElseTheInterpreter) {
  const std::string system = MakeDisk("system.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", system, Quoted(Z80("system_file")) + " ::MSXDOS.SYS")), 0);
  PlaceBootProgram(system, Z80("system_boot"));
  CommandResult run = RunCommand(HeadlessProgram() + " --frames 300 --dump-state dump.txt -diska system.dsk", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\nran at 0100h"), std::string::npos) << run.output;
  EXPECT_NE(VramOfDump(folder + "/dump.txt").find(Hex("SYSTEM RAN")), std::string::npos);

  const std::string program = MakeDisk("program.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", program, Quoted(Z80("system_file")) + " ::ONLY.COM")), 0);
  PlaceBootProgram(program, Z80("system_boot"));
  run = RunCommand(HeadlessProgram() + " --frames 400 --dump-state dump.txt -diska program.dsk", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\nNran at 0100h"), std::string::npos) << run.output;
}

// The kernel at 0F37Dh answers whatever the caller has in page 0: the BIOS
// (the boot's first call) or RAM (its second).
TEST_F(KernelBootTest, TheKernelEntryWorksWithTheBiosOrRamInPageZero) {
  const std::string image = MakeDisk("slots.dsk");
  std::ofstream(Path("hello.txt")) << "Hello, a short file that the boot program reads whole.";
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Path("hello.txt")) + " ::HELLO.TXT")), 0);
  PlaceBootProgram(image, Z80("kernel_any_slots"));
  const CommandResult run = RunCommand(HeadlessProgram() + " --frames 200 -msx1 -diska slots.dsk", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("01H001H0"), std::string::npos) << run.output;
}
