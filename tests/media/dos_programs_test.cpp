// End to end: programs on disks run under our command interpreter with the
// CP/M page 0, and what they write reaches the image as mtools reads it.
#include "kernel_fixture.h"

namespace {

// A boot program that only returns: the kernel's interpreter takes over.
void ReturningBootSector(const std::string& image) {
  auto bytes = MediaTest::ReadFile(image);
  bytes[0] = 0xEB;
  bytes[1] = 0xFE;
  bytes[2] = 0x90;
  bytes[0x1E] = 0xC9;
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const char* const Dos1Checks[] = {"version",          "drive",         "login",     "create",
                                  "sequential write", "close",         "open",      "sequential read",
                                  "random read",      "end of file",   "file size", "set random record",
                                  "block write",      "block read",    "zero fill", "rename",
                                  "search first",     "search next",   "delete",    "deleted",
                                  "allocation",       "absolute read", "date",      "set date",
                                  "unknown function", "keep"};

const char* const Dos2Checks[] = {"version",
                                  "handle write",
                                  "handle read",
                                  "end of file",
                                  "close",
                                  "make directory",
                                  "change directory",
                                  "file in directory",
                                  "current directory",
                                  "find first",
                                  "find next",
                                  "whole path",
                                  "handle test",
                                  "fork and join",
                                  "disk check and RAM disk",
                                  "define routines",
                                  "abort routine",
                                  "rename",
                                  "delete",
                                  "deleted",
                                  "read only",
                                  "environment",
                                  "parse name",
                                  "explain",
                                  "disk parameters",
                                  "console handle",
                                  "mapper support",
                                  "allocate segment",
                                  "segment read and write",
                                  "call in segment",
                                  "free segment",
                                  "slot calls",
                                  "unknown function"};

std::string KeepText() {
  std::string text = "Written by the MSX through the FCB functions.\r\n";
  text.resize(256, 'x');
  return text;
}

}  // namespace

class DosProgramsTest : public KernelDiskTest {
 protected:
  std::string Run(const std::string& image, const std::string& options) {
    const CommandResult run = RunCommand(
        HeadlessProgram() + " --time 2026-06-01T12:00:00 --dump-state dump.txt " + options + " -diska " + Quoted(image),
        folder);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }
  std::string Screen() { return VramOfDump(Path("dump.txt")); }
  void ExpectClean(const std::string& image) {
    if (MediaTest::Shell("command -v fsck.fat") == 0) {
      EXPECT_EQ(MediaTest::Shell("fsck.fat -n " + Quoted(image)), 0);
    }
  }
};

TEST_F(DosProgramsTest, TheDisksOnlyProgramRunsAndEveryDos1FunctionAnswers) {
  const std::string image = MakeDisk("one.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("dos1_functions")) + " ::DOS1FN.COM")), 0);
  ReturningBootSector(image);
  const std::string output = Run(image, "--frames 600");
  for (const char* check : Dos1Checks) EXPECT_NE(output.find(std::string(check) + " ok"), std::string::npos) << check;
  EXPECT_EQ(output.find("BAD"), std::string::npos) << output;
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  EXPECT_NE(Screen().find(Hex("done")), std::string::npos) << "function 09h reached the screen";
  EXPECT_NE(Screen().find(Hex("A>")), std::string::npos) << "the interpreter prompts after the program";

  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, "::KEEP.TXT " + Quoted(Path("keep.txt")))), 0);
  const auto kept = MediaTest::ReadFile(Path("keep.txt"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), KeepText());
  EXPECT_NE(MediaTest::Shell(Mtools("mdir", image, "::TEST.DAT")), 0);
  EXPECT_NE(MediaTest::Shell(Mtools("mdir", image, "::RENAMED.DAT")), 0);
  ExpectClean(image);
}

TEST_F(DosProgramsTest, TheDos2HandleDirectoryAndEnvironmentCallsAnswer) {
  const std::string image = MakeDisk("dos2.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("dos2_functions")) + " ::DOS2FN.COM")), 0);
  ReturningBootSector(image);
  const std::string output = Run(image, "--frames 600");
  for (const char* check : Dos2Checks) EXPECT_NE(output.find(std::string(check) + " ok"), std::string::npos) << check;
  EXPECT_EQ(output.find("BAD"), std::string::npos) << output;
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  EXPECT_NE(Screen().find(Hex("hello")), std::string::npos) << "handle 1 is the console";
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, "::SUB/INNER.TXT " + Quoted(Path("inner.txt")))), 0);
  const auto inner = MediaTest::ReadFile(Path("inner.txt"));
  EXPECT_EQ(std::string(inner.begin(), inner.end()), "Inside a sub-directory, through a handle.\r\n");
  EXPECT_NE(MediaTest::Shell(Mtools("mdir", image, "::NEW2.TXT")), 0);
  EXPECT_NE(MediaTest::Shell(Mtools("mdir", image, "::MOVEME.TXT")), 0);
  EXPECT_EQ(MediaTest::Shell(Mtools("mdir", image, "::SUB/MOVEME.TXT") + " | grep -q 2001-02-03"), 0);
  ExpectClean(image);
}

// A file that a handle has open is not deleted, renamed or moved by name:
// its clusters and directory entry would be reused under the handle.
TEST_F(DosProgramsTest, AFileWithAnOpenHandleIsNotDeletedRenamedOrMoved) {
  const std::string image = MakeDisk("guard.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("open_file_guard")) + " ::GUARD.COM")), 0);
  std::ofstream(Path("keep.txt"), std::ios::binary) << "KEEP";
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Path("keep.txt")) + " ::KEEP.TXT")), 0);
  ReturningBootSector(image);
  const std::string output = Run(image, "--frames 600");
  for (const char* check :
       {"open", "delete open", "rename open", "move open", "read open", "rename closed", "delete closed"})
    EXPECT_NE(output.find(std::string(check) + " ok"), std::string::npos) << check << "\n" << output;
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  ExpectClean(image);
}

// A handle's pointer counts modulo 2^32: a seek before the start goes to
// the far end of the range, where a write does not fit, never to the start.
TEST_F(DosProgramsTest, AHandlesPointerWrapsAndAWriteThereDoesNotFit) {
  const std::string image = MakeDisk("pointer.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("handle_pointer")) + " ::POINTER.COM")), 0);
  std::ofstream(Path("keep.txt"), std::ios::binary) << "KEEP";
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Path("keep.txt")) + " ::KEEP.TXT")), 0);
  ReturningBootSector(image);
  const std::string output = Run(image, "--frames 600");
  for (const char* check : {"open", "seek to -1", "write at the end of the pointer's range", "first byte kept"})
    EXPECT_NE(output.find(std::string(check) + " ok"), std::string::npos) << check << "\n" << output;
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  ExpectClean(image);
}

TEST_F(DosProgramsTest, AutoexecRunsItsProgramAndCommandsInOrder) {
  const std::string image = MakeDisk("auto.dsk");
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("dos1_functions")) + " ::DOS1FN.COM")), 0);
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("dos1_functions")) + " ::SPARE.COM")), 0);
  const std::string batch = "DOS1FN\r\nREN KEEP.TXT KEPT.TXT\r\nCOPY KEPT.TXT COPY.TXT\r\nDEL SPARE.COM\r\n";
  std::ofstream(Path("autoexec.bat"), std::ios::binary) << batch;
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Path("autoexec.bat")) + " ::AUTOEXEC.BAT")), 0);
  ReturningBootSector(image);
  const std::string output = Run(image, "--frames 700");
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  for (const char* name : {"KEPT.TXT", "COPY.TXT"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, std::string("::") + name + " " + Quoted(Path("out.txt")))), 0);
    const auto bytes = MediaTest::ReadFile(Path("out.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), KeepText());
  }
  EXPECT_NE(MediaTest::Shell(Mtools("mdir", image, "::KEEP.TXT")), 0);
  EXPECT_NE(MediaTest::Shell(Mtools("mdir", image, "::SPARE.COM")), 0);
  EXPECT_EQ(MediaTest::Shell(Mtools("mdir", image, "::DOS1FN.COM")), 0);
  ExpectClean(image);
}

TEST_F(DosProgramsTest, ThePromptRunsTypedCommandsAndProgramsOnEitherDrive) {
  const std::string image = MakeDisk("two.dsk");
  const std::string other = MakeDisk("b.dsk");
  for (const char* name : {"::DOS1FN.COM", "::SPARE.COM"})
    ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("dos1_functions")) + " " + name)), 0);
  ReturningBootSector(image);
  // Keys are read from frame 256 on; one character every 6 frames.
  const std::string output = Run(image,
                                 "--frames 1100 --type '300:DOS1FN\\n' --type '400:COPY KEEP.TXT B:\\n'"
                                 " --type '600:B:\\n' --type '640:DIR\\n' -diskb " +
                                     Quoted(other));
  EXPECT_NE(output.find("done"), std::string::npos) << output;
  EXPECT_NE(Screen().find(Hex("KEEP     TXT     256")), std::string::npos) << "DIR of drive B";
  EXPECT_NE(Screen().find(Hex("B>")), std::string::npos);
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", other, "::KEEP.TXT " + Quoted(Path("b.txt")))), 0);
  const auto bytes = MediaTest::ReadFile(Path("b.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), KeepText());
  ExpectClean(other);
}

TEST_F(DosProgramsTest, AFolderDiskAndAComProgramOnTheCommandLineRunAndKeepWhatTheyWrite) {
  struct Case {
    const char* what;
    std::string arguments;
  };
  const std::vector<Case> cases = {{"folder", "-diska prog"}, {"program", "prog/DOS1FN.COM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("prog"));
    std::filesystem::create_directories(Path("prog"));
    std::filesystem::copy_file(Z80("dos1_functions"), Path("prog/DOS1FN.COM"));
    const CommandResult run =
        RunCommand(HeadlessProgram() + " --frames 600 --time 2026-06-01T12:00:00 " + c.arguments, folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("done"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("BAD"), std::string::npos) << run.output;
    const auto kept = MediaTest::ReadFile(Path("prog/KEEP.TXT"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), KeepText()) << "written back at the end of the run";
    EXPECT_FALSE(std::filesystem::exists(Path("prog/TEST.DAT"))) << "the program deleted it";
  }
}

TEST_F(DosProgramsTest, AStateSavedAtThePromptResumesTheInterpreter) {
  const std::string image = MakeDisk("resume.dsk");
  for (const char* name : {"::ONE.COM", "::TWO.COM"})
    ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Z80("dos1_functions")) + " " + name)), 0);
  ReturningBootSector(image);
  Run(image, "--frames 400 --save-state prompt.sta");
  ASSERT_TRUE(std::filesystem::exists(Path("prompt.sta")));
  const std::string output = Run(image, "--frames 200 -state prompt.sta --type '30:DIR\\n'");
  EXPECT_NE(output.find("Loading state from prompt.sta...OK"), std::string::npos) << output;
  EXPECT_NE(Screen().find(Hex("TWO      COM")), std::string::npos) << "the resumed interpreter ran DIR";
  EXPECT_NE(Screen().find(Hex("2 files")), std::string::npos);
}

TEST_F(DosProgramsTest, ABatchFileThatRunsItselfStopsWithAMessage) {
  const std::string image = MakeDisk("loop.dsk");
  std::ofstream(Path("autoexec.bat"), std::ios::binary) << "AUTOEXEC\r\nAUTOEXEC\r\n";
  ASSERT_EQ(MediaTest::Shell(Mtools("mcopy", image, Quoted(Path("autoexec.bat")) + " ::AUTOEXEC.BAT")), 0);
  ReturningBootSector(image);
  Run(image, "--frames 300");
  EXPECT_NE(Screen().find(Hex("Too many batch lines")), std::string::npos);
  EXPECT_NE(Screen().find(Hex("A>")), std::string::npos) << "the prompt follows";
}

// Console reads edit a line as it is typed: a mistyped key taken back with
// BS never reaches the program or stays on screen, a read of the console
// handle gives the line (with CR LF) over as many reads as it takes, and
// function 0Ah edits the same way.
TEST_F(DosProgramsTest, ConsoleReadsTakeAnEditedLine) {
  std::filesystem::create_directories(Path("con"));
  std::filesystem::copy_file(Z80("console_read"), Path("con/CONREAD.COM"));
  const CommandResult run = RunCommand(HeadlessProgram() +
                                           " --frames 700 --dump-state dump.txt --type '300:abX' --key '330:BS:3'"
                                           " --type '340:c\\n' --type '420:hi' --key '450:BS:3' --type '460:o\\n'"
                                           " con/CONREAD.COM",
                                       folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[ab][c\r\n][ho]E"), std::string::npos) << run.output;
  EXPECT_NE(Screen().find(Hex("abc")), std::string::npos);
  EXPECT_EQ(Screen().find(Hex("abX")), std::string::npos);
}

// A line half typed when the state is saved goes on in the resumed run.
TEST_F(DosProgramsTest, AConsoleLineHalfTypedGoesOnAfterAStateLoad) {
  std::filesystem::create_directories(Path("con"));
  std::filesystem::copy_file(Z80("console_read"), Path("con/CONREAD.COM"));
  CommandResult run = RunCommand(HeadlessProgram() +
                                     " --frames 380 --save-state line.sta --type '300:abX' --key '330:BS:3'"
                                     " con/CONREAD.COM",
                                 folder);
  ASSERT_EQ(run.status, 0) << run.output;
  run = RunCommand(HeadlessProgram() +
                       " --frames 300 -state line.sta --type '20:c\\n' --type '100:hi' --key '130:BS:3'"
                       " --type '140:o\\n' con/CONREAD.COM",
                   folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Loading state from line.sta...OK"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ab][c\r\n][ho]E"), std::string::npos) << run.output;
}
