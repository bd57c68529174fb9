// The menu inside the picture, driven by scripted buttons as a user drives
// it: the machine held exactly while it is open, the file browser over a
// folder of every kind of file, packed images, and the pages' pictures.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef VEXA_HAVE_LIBZIP
#include <zip.h>
#endif

#include "support/golden.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cartridge that prints READY at once, then every change of joystick port A.
std::string PrintingCartridge() { return std::string(VEXA_Z80_DIR) + "/frontend_joystick.bin"; }

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

void WriteGzip(const std::string& fileName, const std::string& data) {
  gzFile out = gzopen(fileName.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
  gzclose(out);
}

#ifdef VEXA_HAVE_LIBZIP
void WriteZip(const std::string& fileName, const std::vector<std::pair<std::string, std::string>>& members) {
  int code = 0;
  zip_t* archive = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, data] : members) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);  // the buffers are read here
}
#endif

// A folder of every kind of entry the browser meets, as the user's home.
std::string MakeBrowseFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "Games");
  fs::create_directories(folder / "b-folder");
  const std::string cartridge = Slurp(PrintingCartridge());
  for (const char* image : {"ALPHA.ROM", "beta.mx1", "delta.ri", "gamma.mx2", ".hidden.rom",
                            "a-very-long-name-of-a-cartridge-image-that-does-not-fit.rom"})
    std::ofstream(folder / image, std::ios::binary) << cartridge;
  std::ofstream(folder / "disk.dsk", std::ios::binary) << std::string(737280, '\0');
  std::ofstream(folder / "tape.cas", std::ios::binary) << std::string(64, '\0');
  std::ofstream(folder / "save.sta", std::ios::binary) << "not a state";
  std::ofstream(folder / "notes.rom") << "A text file, not a cartridge.\n";
  std::ofstream(folder / "readme.txt") << "not listed\n";
  WriteGzip((folder / "packed.rom.gz").string(), cartridge);
#ifdef VEXA_HAVE_LIBZIP
  WriteZip((folder / "one.zip").string(), {{"inside.rom", cartridge}, {"readme.txt", "no image"}});
  WriteZip((folder / "two.zip").string(), {{"other.dsk", std::string(368640, '\0')}, {"echo.rom", cartridge}});
#else
  // Listed all the same, so that the entries stand where they do with ZIP support.
  for (const char* zip : {"one.zip", "two.zip"}) std::ofstream(folder / zip) << "no ZIP support to make one\n";
#endif
  return folder.string();
}

// Compares a screenshot with its golden file in fixtures/ (see golden.h).
void ExpectGolden(const std::string& shot, const std::string& goldenName) {
  EXPECT_TRUE(MatchesGoldenPng(std::string(VEXA_FIXTURE_DIR) + "/" + goldenName, shot));
}

std::string Headless(const std::string& options) {
  return HeadlessProgram() + " --time 2026-06-01T12:00:00 " + options;
}

// Opening and closing the menu, advancing single frames from it and
// toggling fast-forward leave the run as it was: after the runner frames
// the menu held, picture, sound and the whole machine are those of the
// straight run.
TEST(Menu, AHeldMachineGoesOnAsTheStraightRun) {
  const std::string folder = CopyOfRunFolder("vexa-menu-hold");
  const std::string cartridge = " '" + std::string(VEXA_Z80_DIR) + "/vexa_demo.bin'";
  const CommandResult straight =
      RunCommand(Headless("--frames 600 --wav a.wav --dump-state a.txt --screenshot a.png") + cartridge, folder);
  ASSERT_EQ(straight.status, 0) << straight.output;
  const struct {
    const char* name;
    const char* presses;
    int heldFrames;  // runner frames the machine stood still
  } cases[] = {
      // Opened at 300 (the poll of frame 301 is the first held one), closed by START at 340.
      {"open and close", "--press 300:START:2 --press 340:START:2", 40},
      // Closed with A (back) from the main page, after a walk through the options.
      {"walk and back",
       "--press 200:START:1 --press 210:DOWN:1 --press 211:DOWN:1 --press 212:DOWN:1"
       " --press 213:B:1 --press 220:A:1 --press 230:A:1",
       30},
      // "Advance one frame" (second from the end) three times, then START:
      // each advance lets one emulated frame run and holds again, on the
      // same line; the polls of those frames are the machine's.
      {"frame advance",
       "--press 100:START:1 --press 105:UP:1 --press 106:UP:1 --press 107:B:1"
       " --press 120:B:1 --press 130:B:1 --press 150:START:1",
       7 + 12 + 9 + 19},
      // Fast-forward (third from the end) on from the menu, off again: only
      // the host paces differently.
      {"fast-forward",
       "--press 100:START:1 --press 101:UP:1 --press 102:UP:1 --press 103:UP:1 --press 104:B:1"
       " --press 400:START:1 --press 401:UP:1 --press 402:UP:1 --press 403:UP:1 --press 404:B:1",
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult run = RunCommand(Headless(std::string("--frames ") + std::to_string(600 + c.heldFrames) +
                                                  " --wav b.wav --dump-state b.txt --screenshot b.png " + c.presses) +
                                             cartridge,
                                         folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Slurp(folder + "/a.txt") == Slurp(folder + "/b.txt")) << "the machine differs";
    EXPECT_TRUE(Slurp(folder + "/a.wav") == Slurp(folder + "/b.wav")) << "the sound differs";
    EXPECT_TRUE(Slurp(folder + "/a.png") == Slurp(folder + "/b.png")) << "the picture differs";
  }
  if (!HasFailure()) fs::remove_all(folder);
}

// The browser opens at start on the current folder when nothing is to run;
// UP and B go to the home folder, where the stick walks to an entry and B
// picks it. Each case is the number of DOWN presses from the first entry
// past the parent ("b-folder/") and what the run then prints.
TEST(Menu, TheBrowserPicksEveryKindOfImage) {
  const std::string home = MakeBrowseFolder("vexa-browse");
  const std::string folder = CopyOfRunFolder("vexa-browse-run");
  const struct {
    const char* name;
    int downs;
    const char* expected;
  } cases[] = {
      {"a cartridge", 3, "READY\n"},
      {"a cartridge of another extension", 4, "READY\n"},
      {"a cartridge packed in gzip", 10, "READY\n"},
      {"the only image of a ZIP", 9, "READY\n"},
      {"a disk", 6, "\n Disk A: disk.dsk \n\n"},
      {"a tape", 12, "Using tape.cas as a tape\n"},
      {"a state file that is not one", 11, "Loading state from "},
      {"a text file named .rom", 8, "vexa: notes.rom: not a cartridge image\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef VEXA_HAVE_LIBZIP
    if (std::string(c.name).find("ZIP") != std::string::npos) continue;
#endif
    std::string presses = " --press 5:UP:1 --press 8:B:1";
    int frame = 12;
    for (int i = 0; i < c.downs; ++i, frame += 2) presses += " --press " + std::to_string(frame) + ":DOWN:1";
    presses += " --press " + std::to_string(frame) + ":B:1";
    const CommandResult run =
        RunCommand("HOME='" + home + "' " + Headless("--start-browser --frames 300" + presses), folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    // A cartridge starts the machine again; anything else leaves it running.
    const bool cartridge = std::string(c.expected) == "READY\n";
    EXPECT_EQ(Count(run.output, "RUNNING ROM CODE"), cartridge ? 2 : 1) << run.output;
  }
  if (!HasFailure()) {
    fs::remove_all(home);
    fs::remove_all(folder);
  }
}

#ifdef VEXA_HAVE_LIBZIP
// A ZIP of two images lists them (the picture); B starts the cartridge.
TEST(Menu, AZipOfTwoImagesListsThemToChooseFrom) {
  const std::string home = MakeBrowseFolder("vexa-zip2");
  const std::string folder = CopyOfRunFolder("vexa-zip2-run");
  // two.zip is the last entry: UP four times from b-folder/ wraps to it.
  const std::string walk =
      " --press 5:UP:1 --press 8:B:1 --press 12:UP:1 --press 14:UP:1 --press 16:UP:1"
      " --press 18:UP:1 --press 20:B:1";
  const CommandResult listed =
      RunCommand("HOME='" + home + "' " + Headless("--start-browser --frames 30 --screenshot zip.png" + walk), folder);
  ASSERT_EQ(listed.status, 0) << listed.output;
  ExpectGolden(folder + "/zip.png", "menu_zip.png");
  const CommandResult picked =
      RunCommand("HOME='" + home + "' " + Headless("--start-browser --frames 300 --press 24:B:1" + walk), folder);
  ASSERT_EQ(picked.status, 0) << picked.output;
  EXPECT_NE(picked.output.find("READY\n"), std::string::npos) << picked.output;
  if (!HasFailure()) {
    fs::remove_all(home);
    fs::remove_all(folder);
  }
}
#endif

// The browser's picture: folders first, then the usable files sorted
// without regard to case, hidden and unusable files left out, a long name
// cut; the foot says why the text file named .rom was refused.
TEST(Menu, BrowserPicture) {
  const std::string home = MakeBrowseFolder("vexa-browse-shot");
  const std::string folder = CopyOfRunFolder("vexa-browse-shot-run");
  std::string presses = " --press 5:UP:1 --press 8:B:1";
  for (int i = 0; i < 8; ++i) presses += " --press " + std::to_string(12 + 2 * i) + ":DOWN:1";
  presses += " --press 30:B:1";
  const CommandResult run = RunCommand(
      "HOME='" + home + "' " + Headless("--start-browser --frames 40 --screenshot browser.png" + presses), folder);
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectGolden(folder + "/browser.png", "menu_browser.png");
  if (!HasFailure()) {
    fs::remove_all(home);
    fs::remove_all(folder);
  }
}

// The options page with each option's value; the volume changed with
// RIGHT / LEFT on its line.
TEST(Menu, OptionsPicture) {
  const std::string folder = CopyOfRunFolder("vexa-options-shot");
  // Options is the fourth line of the main page; Volume the seventh option.
  std::string presses =
      " --press 300:START:1 --press 302:DOWN:1 --press 304:DOWN:1 --press 306:DOWN:1"
      " --press 308:B:1";
  for (int i = 0; i < 6; ++i) presses += " --press " + std::to_string(310 + 2 * i) + ":DOWN:1";
  presses += " --press 330:LEFT:1 --press 332:LEFT:1 --press 334:LEFT:1";
  const CommandResult run =
      RunCommand(Headless("--frames 340 --screenshot options.png" + presses) + " -msx2 -msxmusic", folder);
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectGolden(folder + "/options.png", "menu_options.png");
  if (!HasFailure()) fs::remove_all(folder);
}

// The state page: the slots saved with R + L show their thumbnail and the
// time of the save, the others are empty. The state files' times are set,
// so that the picture does not depend on the day of the run.
TEST(Menu, StatesPicture) {
  const std::string folder = CopyOfRunFolder("vexa-states-shot");
  const std::string cartridge = " '" + std::string(VEXA_Z80_DIR) + "/vexa_demo.bin' -state game.sta";
  // Slot 0 at frame 300, slot 2 (R + Y twice) at frame 500.
  const CommandResult saved = RunCommand(Headless("--frames 520 --press 300:R+L:2 --press 400:R+Y:2"
                                                  " --press 410:R+Y:2 --press 500:R+L:2") +
                                             cartridge,
                                         folder);
  ASSERT_EQ(saved.status, 0) << saved.output;
  ASSERT_TRUE(fs::exists(folder + "/game.sta.png") && fs::exists(folder + "/game2.sta.png")) << saved.output;
  ASSERT_EQ(std::system(("cd '" + folder + "' && touch -d '2026-06-01 12:34:56' game.sta game2.sta").c_str()), 0);
  // States is the third line; slot 2 highlighted with two DOWNs from slot 0.
  const CommandResult shown =
      RunCommand("TZ=UTC " +
                     Headless("--frames 40 --screenshot states.png --press 5:START:1 --press 7:DOWN:1"
                              " --press 9:DOWN:1 --press 11:B:1 --press 13:DOWN:1 --press 15:DOWN:1") +
                     cartridge,
                 folder);
  ASSERT_EQ(shown.status, 0) << shown.output;
  ExpectGolden(folder + "/states.png", "menu_states.png");
  if (!HasFailure()) fs::remove_all(folder);
}

// The settings file of a headless run (--settings): a damaged file is
// reported once and left as it is while nothing changes; a volume step in
// the options page writes it again, the damaged line gone, the other lines
// kept; the picked cartridge becomes the first recent image, listed first
// in the browser the next time.
TEST(Menu, SettingsLastAndAreWrittenOnlyWhenOneChanges) {
  const std::string folder = CopyOfRunFolder("vexa-menu-settings");
  const std::string settings = folder + "/settings.txt";
  std::ofstream(settings) << "volume = 50\nwhat = ever\nstereo = on\n";
  const std::string before = Slurp(settings);
  const CommandResult untouched = RunCommand(Headless("--settings settings.txt --frames 50"), folder);
  ASSERT_EQ(untouched.status, 0) << untouched.output;
  EXPECT_EQ(Count(untouched.output, "not understood, the first on line 2"), 1) << untouched.output;
  EXPECT_EQ(Slurp(settings), before);

  // START, Options (fourth line), Volume (seventh option), RIGHT.
  std::string presses =
      " --press 300:START:1 --press 302:DOWN:1 --press 304:DOWN:1 --press 306:DOWN:1"
      " --press 308:B:1";
  for (int i = 0; i < 6; ++i) presses += " --press " + std::to_string(310 + 2 * i) + ":DOWN:1";
  presses += " --press 330:RIGHT:1";
  const CommandResult changed = RunCommand(Headless("--settings settings.txt --frames 340" + presses), folder);
  ASSERT_EQ(changed.status, 0) << changed.output;
  const std::string after = Slurp(settings);
  EXPECT_NE(after.find("volume = 60\n"), std::string::npos) << after;
  EXPECT_NE(after.find("stereo = on\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("what"), std::string::npos) << after;

  // A cartridge picked from the browser is remembered.
  fs::copy_file(PrintingCartridge(), folder + "/joy.rom");
  const CommandResult picked =
      RunCommand(Headless("--settings settings.txt --start-browser --frames 200 --press 7:B:1"), folder);
  ASSERT_EQ(picked.status, 0) << picked.output;
  EXPECT_NE(picked.output.find("READY\n"), std::string::npos) << picked.output;
  EXPECT_NE(Slurp(settings).find("recent = " + folder + "/joy.rom\n"), std::string::npos) << Slurp(settings);
  EXPECT_NE(Slurp(settings).find("last_folder = " + folder + "\n"), std::string::npos) << Slurp(settings);
  if (!HasFailure()) fs::remove_all(folder);
}

// A game's own settings from the file apply when it starts, but the command
// line's options still win for their run.
TEST(Menu, TheCommandLineWinsOverAGamesSettings) {
  const std::string folder = CopyOfRunFolder("vexa-game-settings");
  const std::string cartridge = PrintingCartridge();
  const CommandResult sha = RunCommand("sha1sum '" + cartridge + "' | cut -c1-40", folder);
  ASSERT_EQ(sha.status, 0);
  std::ofstream(folder + "/settings.txt") << "game = " << sha.output.substr(0, 40) << " model=MSX\n";
  const struct {
    const char* options;
    const char* expected;
  } cases[] = {
      {"", "Loading MSX ROMs:"},
      {"-msx2", "Loading MSX2 ROMs:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const CommandResult run = RunCommand(
        Headless(std::string("--settings settings.txt --frames 5 ") + c.options + " '" + cartridge + "'"), folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
  if (!HasFailure()) fs::remove_all(folder);
}

// "Restart with these options" starts the machine again with the state
// slots of the same cartridge: the state file's name outlives the restart.
TEST(Menu, ARestartKeepsTheCartridgesStateFile) {
  const std::string folder = CopyOfRunFolder("vexa-menu-restart");
  fs::copy_file(std::string(VEXA_Z80_DIR) + "/vexa_demo.bin", folder + "/game.rom");
  // START, Options (fourth line), UP to its last line, B; then R + L.
  const CommandResult run = RunCommand(Headless("--frames 400 --press 100:START:1 --press 102:DOWN:1 --press 104:DOWN:1"
                                                " --press 106:DOWN:1 --press 108:B:1 --press 110:UP:1"
                                                " --press 112:B:1 --press 380:R+L:2 game.rom"),
                                       folder);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Count(run.output, "Loading state from game.sta...absent"), 2) << run.output;
  EXPECT_TRUE(fs::exists(folder + "/game.sta")) << run.output;
  if (!HasFailure()) fs::remove_all(folder);
}

// The same packed images work where the command line names them.
TEST(Menu, PackedImagesOnTheCommandLine) {
  const std::string home = MakeBrowseFolder("vexa-packed");
  const struct {
    const char* name;
    std::string arguments;
    int status;
    const char* expected;
  } cases[] = {
      {"gzip cartridge", "'" + home + "/packed.rom.gz'", 0, "READY\n"},
#ifdef VEXA_HAVE_LIBZIP
      {"ZIP cartridge", "'" + home + "/one.zip'", 0, "READY\n"},
      {"the cartridge of a ZIP of two", "'" + home + "/two.zip'", 0, "READY\n"},
      {"the disk of a ZIP of two", "-diska '" + home + "/two.zip'", 0, "Inserting "},
      {"a file that is no ZIP", "'" + home + "/notes.rom.zip'", 2, "not a readable ZIP file"},
#endif
      {"a file that is no gzip", "'" + home + "/notes.rom.gz'", 2, "cannot open '"},
  };
  fs::copy_file(home + "/notes.rom", home + "/notes.rom.zip");
  fs::copy_file(home + "/notes.rom", home + "/notes.rom.gz");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult run = RunCommand(Headless("--frames 200 " + c.arguments), VEXA_RUN_DIR);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
  if (!HasFailure()) fs::remove_all(home);
}

// A packed cartridge's unpacked copy lives in a temporary folder removed at
// exit: its states are saved beside the packed file, where the next run
// finds them.
TEST(Menu, APackedCartridgesStatesGoBesideThePackedFile) {
  const std::string home = MakeBrowseFolder("vexa-packed-states");
  const std::string folder = CopyOfRunFolder("vexa-packed-states-run");
  std::vector<std::pair<std::string, std::string>> cases = {{"packed.rom.gz", "packed.sta"}};
#ifdef VEXA_HAVE_LIBZIP
  cases.push_back({"one.zip", "one.sta"});
#endif
  for (const auto& [packed, state] : cases) {
    SCOPED_TRACE(packed);
    const std::string cartridge = " '" + home + "/" + packed + "'";
    const CommandResult saved = RunCommand(Headless("--frames 300 --press 280:R+L:2") + cartridge, folder);
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_TRUE(fs::exists(home + "/" + state)) << saved.output;
    const CommandResult resumed = RunCommand(Headless("--frames 10") + cartridge, folder);
    EXPECT_NE(resumed.output.find("Loading state from " + home + "/" + state + "...OK"), std::string::npos)
        << resumed.output;
  }
  if (!HasFailure()) {
    fs::remove_all(home);
    fs::remove_all(folder);
  }
}

}  // namespace
