// The real program in a real window: vexa under its own Xvfb with SDL's own
// X11 driver opens its screen, boots the free BIOS, shows the same picture as
// the headless runner at every scale, takes the desktop keyboard, and quits
// cleanly on SIGTERM, which SDL turns into a quit event. Xvfb keeps its
// screen in a file (-fbdir), in XWD format.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/run.h"
#include "support/xvfb.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads a 16-bit 5:6:5 XWD screen dump as 8-bit RGB.
bool ReadXwd565(const std::string& fileName, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error) {
  std::ifstream in(fileName, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 100) return error = "short file", false;
  auto field = [&](int index) { return BigEndian32(&data[index * 4]); };
  const uint32_t headerSize = field(0), byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
  width = static_cast<int>(field(4));
  height = static_cast<int>(field(5));
  if (bitsPerPixel != 16 || redMask != 0xF800 || greenMask != 0x07E0 || blueMask != 0x001F)
    return error = "not a 5:6:5 screen", false;
  const size_t start = headerSize + size_t{colours} * 12;
  if (data.size() < start + size_t{bytesPerLine} * height) return error = "short image", false;
  rgb.resize(size_t{3} * width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &data[start + size_t{bytesPerLine} * y + size_t{2} * x];
      const uint16_t pixel = byteOrder == 0 ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
      Rgb565ToRgb(pixel, &rgb[(size_t{1} * y * width + x) * 3]);
    }
  return true;
}

// The start of every script that runs vexa: SDL's own X11 driver, no sound
// device, and under LeakSanitizer the window libraries' own blocks are not ours.
const char* const ScriptStart =
    "unset SDL_VIDEODRIVER\n"
    "export SDL_AUDIODRIVER=dummy\n"
    // The settings file of the test's own folder, never the user's.
    "export XDG_CONFIG_HOME=\"$PWD/.config\"\n"
    "export LSAN_OPTIONS=\"$LSAN_OPTIONS:suppressions=" VEXA_SOURCE_DIR "/scripts/lsan.supp\"\n";

void WriteScript(const std::string& fileName, const std::string& script) {
  std::ofstream(fileName) << ScriptStart << script;
}

std::string VexaProgram() { return std::string(VEXA_BUILD_DIR) + "/vexa"; }

struct ScaleCase {
  std::string options;
  std::string screen;  // Xvfb's screen
  int scale;
  int left, top;     // where the picture is; the rest of the screen is black
  std::string keys;  // typed into the window once the machine runs
};

TEST(Window, VexaShowsTheHeadlessPictureScaledAndInFullScreenAndQuitsOnSigterm) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  const std::string folder = CopyOfRunFolder("vexa-window");
  // The folders Xvfb keeps its screens in are there from the start, so that
  // every run lists the same folder.
  for (int n = 1; n <= 5; ++n) std::filesystem::create_directories(folder + "/screen" + std::to_string(n));
  // With nothing to run both open the file browser on the folder.
  const CommandResult headless =
      RunCommand(HeadlessProgram() + " --start-browser --frames 400 --screenshot headless.png", folder);
  ASSERT_EQ(headless.status, 0) << headless.output;
  std::vector<uint8_t> expected;
  int expectedWidth = 0, expectedHeight = 0;
  std::string error;
  ASSERT_TRUE(ReadPngRgb((folder + "/headless.png").c_str(), expected, expectedWidth, expectedHeight, &error)) << error;

  // Wait for the machine to run, give the BIOS time to draw its final
  // screen (150 frames), take Xvfb's screen, then ask vexa to stop.
  const ScaleCase cases[] = {
      {"", "320x240x16", 1, 0, 0, ""},
      {"-scale 2", "640x480x16", 2, 0, 0, ""},
      {"-fullscreen", "800x600x16", 2, 80, 60, ""},  // the desktop's size, the picture centred
      // Full screen takes the largest scale that fits, whether asked for on
      // the command line or with F11 from a window of another scale.
      {"-fullscreen", "1280x1024x16", 4, 0, 32, ""},
      {"-scale 2", "1280x1024x16", 4, 0, 32, "F11"},
  };
  bool allSame = true;
  int caseNumber = 0;
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE("vexa " + c.options + " " + c.keys);
    if (!c.keys.empty() && std::system("command -v xdotool >/dev/null 2>&1") != 0) continue;
    const std::string pictureFolder = folder + "/screen" + std::to_string(++caseNumber);
    std::filesystem::create_directories(pictureFolder);
    XvfbServer server;
    ASSERT_TRUE(server.Start(c.screen, pictureFolder, error)) << error;
    // clang-format off
    WriteScript(folder + "/window.sh",
                "'" + VexaProgram() + "' " + c.options + " >out.txt 2>&1 &\n"
                "pid=$!\n"
                "i=0\n"
                "while [ $i -lt 100 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do\n"
                "  sleep 0.1; i=$((i+1))\n"
                "done\n" +
                (c.keys.empty() ? std::string()
                                : "window=$(timeout 10 xdotool search --sync --name '^Vexa$' | head -n 1)\n"
                                  "xdotool windowfocus --sync $window key " + c.keys + "\n") +
                "sleep 4.5\n"
                "cp '" + pictureFolder + "/Xvfb_screen0' window.xwd\n"
                "kill -TERM $pid\n"
                "(sleep 10; kill -KILL $pid) >/dev/null 2>&1 &\n"  // never leave it behind
                "watchdog=$!\n"
                "wait $pid\n"
                "echo \"vexa exit status $?\"\n"
                "kill $watchdog 2>/dev/null\n"
                "cat out.txt\n");
    // clang-format on
    const CommandResult run = RunRetryingDisplayFailure(server, "timeout 60 sh window.sh", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("RUNNING ROM CODE...\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("EXITED at PC = "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Shutting down...\n"), std::string::npos) << run.output;

    std::vector<uint8_t> window;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadXwd565(folder + "/window.xwd", window, width, height, error)) << error;
    ASSERT_EQ(width, expectedWidth * c.scale + 2 * c.left);
    ASSERT_EQ(height, expectedHeight * c.scale + 2 * c.top);
    size_t differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int pictureX = (x - c.left) / c.scale, pictureY = (y - c.top) / c.scale;
        const bool inPicture = x >= c.left && y >= c.top && pictureX < expectedWidth && pictureY < expectedHeight;
        for (int i = 0; i < 3; ++i)
          differing += window[(size_t{1} * y * width + x) * 3 + i] !=
                       (inPicture ? expected[(size_t{1} * pictureY * expectedWidth + pictureX) * 3 + i] : 0);
      }
    EXPECT_EQ(differing, 0u) << "the window differs from the headless picture; both are in " << folder;
    allSame = allSame && differing == 0;
    std::filesystem::rename(folder + "/window.xwd", pictureFolder + "/window.xwd");
  }
  if (allSame && !HasFailure()) std::filesystem::remove_all(folder);
}

// What the key-echo cartridge printed after its READY line, without the
// program's own lines.
std::string Echoed(const std::string& output) {
  const size_t ready = output.find("READY\n");
  if (ready == std::string::npos) return "(no READY)";
  const size_t end = output.find("EXITED", ready);
  std::string echoed = output.substr(ready + 6, end == std::string::npos ? std::string::npos : end - ready - 6);
  const std::string own = "Screenshot saved as ";
  for (size_t at; (at = echoed.find(own)) != std::string::npos;) echoed.erase(at, echoed.find('\n', at) + 1 - at);
  return echoed;
}

// True when `text` is lines of "z" or nothing, the last one "z", then `rest`.
bool ProbeLinesThen(const std::string& text, const std::string& rest) {
  if (text.size() < rest.size() + 2 || text.compare(text.size() - rest.size(), rest.size(), rest) != 0) return false;
  const std::string probe = text.substr(0, text.size() - rest.size());
  return probe.ends_with("z\n") && probe.find_first_not_of("z\n") == std::string::npos;
}

TEST(Window, DesktopKeysReachTheCartridgeAndEmulatorKeysDoNot) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  const std::string folder = CopyOfRunFolder("vexa-keys");
  XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start("320x240x16", "", error)) << error;
  const std::string cartridge = std::string(VEXA_Z80_DIR) + "/key_echo.bin";
  // vexa writes each line as it is complete, so the script can wait for the
  // cartridge's. C-BIOS takes keys only a while after the cartridge said
  // READY, so "z" and RETURN are typed until a line "z" comes back.
  // Then "a", Shift+"b" and RETURN type a line; F12 (screenshot), F7 (save
  // state) and F6 twice (pause, resume) must type nothing before the "x" and
  // RETURN of the next; F10 quits.
  // clang-format off
  WriteScript(folder + "/keys.sh",
              "'" + VexaProgram() + "' -state shot.sta '" + cartridge + "' >out.txt 2>&1 &\n"
              "pid=$!\n"
              "(sleep 80; kill -KILL $pid) >/dev/null 2>&1 &\n"  // never leave it behind
              "watchdog=$!\n"
              "wait_for() {\n"
              "  i=0\n"
              "  while [ $i -lt 300 ] && ! grep -q \"$1\" out.txt; do sleep 0.1; i=$((i+1)); done\n"
              "}\n"
              // A vexa that could not open the display ends at once: its
              // message ends the script, so that the run is tried again.
              "i=0\n"
              "while [ $i -lt 300 ] && ! grep -q READY out.txt; do\n"
              "  if ! kill -0 $pid 2>/dev/null; then kill $watchdog 2>/dev/null; cat out.txt; exit 1; fi\n"
              "  sleep 0.1; i=$((i+1))\n"
              "done\n"
              "window=$(timeout 10 xdotool search --sync --name '^Vexa - key_echo.bin$' | head -n 1)\n"
              "echo \"window '$window'\"\n"
              "xdotool windowfocus --sync $window\n"
              "tries=0\n"
              "while [ $tries -lt 30 ] && ! grep -q '^z$' out.txt; do\n"
              "  xdotool key --delay 150 z Return; sleep 1; tries=$((tries+1))\n"
              "done\n"
              "xdotool key --delay 150 a shift+b Return\n"
              "wait_for '^aB$'\n"
              "xdotool key --delay 150 F12 F7 F6\n"
              "sleep 0.5\n"
              "xdotool key --delay 150 F6 x Return\n"
              "wait_for '^x$'\n"
              "xdotool key F10\n"
              "wait $pid\n"
              "echo \"vexa exit status $?\"\n"
              "kill $watchdog 2>/dev/null\n"
              "cat out.txt\n");
  // clang-format on
  const CommandResult run = RunRetryingDisplayFailure(server, "timeout 90 sh keys.sh", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("window ''"), std::string::npos) << "no window titled after the cartridge\n" << run.output;
  EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
  EXPECT_TRUE(ProbeLinesThen(Echoed(run.output), "aB\nx\n")) << run.output;
  EXPECT_NE(run.output.find("Screenshot saved as shot-0001.png"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(folder + "/shot-0001.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/shot.sta"));
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// Started with nothing to run, vexa opens the file browser: the cursor keys
// and Return start a cartridge; the Menu key opens the menu, which holds the
// keys from the MSX, and Escape closes it; with the keyboard as joystick
// (from the settings file) the cursor keys move joystick A, which the
// frontend_joystick cartridge prints.
TEST(Window, MenuKeysStartACartridgeAndTheKeyboardActsAsJoystick) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  const std::string folder = CopyOfRunFolder("vexa-menu");
  std::filesystem::create_directories(folder + "/a-folder");
  std::filesystem::copy_file(std::string(VEXA_Z80_DIR) + "/frontend_joystick.bin", folder + "/joy.rom");
  std::filesystem::create_directories(folder + "/.config/vexa");
  std::ofstream(folder + "/.config/vexa/settings.txt") << "keyboard_joystick = on\n";
  XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start("320x240x16", "", error)) << error;
  // clang-format off
  WriteScript(folder + "/menu.sh",
              "'" + VexaProgram() + "' >out.txt 2>&1 &\n"
              "pid=$!\n"
              "(sleep 80; kill -KILL $pid) >/dev/null 2>&1 &\n"
              "watchdog=$!\n"
              "wait_for() {\n"
              "  i=0\n"
              "  while [ $i -lt 300 ] && ! grep -q \"$1\" out.txt; do sleep 0.1; i=$((i+1)); done\n"
              "}\n"
              "i=0\n"
              "while [ $i -lt 300 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do\n"
              "  if ! kill -0 $pid 2>/dev/null; then kill $watchdog 2>/dev/null; cat out.txt; exit 1; fi\n"
              "  sleep 0.1; i=$((i+1))\n"
              "done\n"
              "window=$(timeout 10 xdotool search --sync --name '^Vexa' | head -n 1)\n"
              "xdotool windowfocus --sync $window\n"
              "sleep 0.5\n"
              // a-folder/ is highlighted, joy.rom is next
              "xdotool key --delay 200 Down Return\n"
              "wait_for READY\n"
              "sleep 1\n"
              "xdotool key --delay 200 Menu Right Down Escape\n"
              "sleep 0.5\n"
              "xdotool keydown Right; sleep 0.6; xdotool keyup Right\n"
              "wait_for '^J7F KFF$'\n"
              "sleep 0.5\n"
              "xdotool key F10\n"
              "wait $pid\n"
              "echo \"vexa exit status $?\"\n"
              "kill $watchdog 2>/dev/null\n"
              "cat out.txt\n");
  // clang-format on
  const CommandResult run = RunRetryingDisplayFailure(server, "timeout 90 sh menu.sh", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
  const size_t ready = run.output.find("READY\n");
  ASSERT_NE(ready, std::string::npos) << run.output;
  // Right held once, after the menu closed: nothing of the keys typed in the menu.
  EXPECT_EQ(run.output.substr(ready + 6, run.output.rfind("EXITED") - ready - 6), "J7F KFF\nJ77 KFF\nJ7F KFF\n")
      << run.output;
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// Without an audio device the program says once that sound is off, and why,
// and runs on.
TEST(Window, NoAudioDeviceIsSaidOnceAndTheMachineRuns) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  const std::string folder = CopyOfRunFolder("vexa-no-audio");
  XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start("320x240x16", "", error)) << error;
  // clang-format off
  WriteScript(folder + "/audio.sh",
              "export SDL_AUDIODRIVER=no-such-driver\n"
              "'" + VexaProgram() + "' >out.txt 2>&1 &\n"
              "pid=$!\n"
              "i=0\n"
              "while [ $i -lt 100 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do\n"
              "  sleep 0.1; i=$((i+1))\n"
              "done\n"
              "sleep 1\n"
              "kill -TERM $pid\n"
              "(sleep 10; kill -KILL $pid) >/dev/null 2>&1 &\n"
              "watchdog=$!\n"
              "wait $pid\n"
              "echo \"vexa exit status $?\"\n"
              "kill $watchdog 2>/dev/null\n"
              "cat out.txt\n");
  // clang-format on
  const CommandResult run = RunRetryingDisplayFailure(server, "timeout 60 sh audio.sh", folder);
  EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\n"), std::string::npos) << run.output;
  const std::string said = "vexa: no audio device, sound is off: ";
  const size_t at = run.output.find(said);
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_GT(run.output.find('\n', at), at + said.size()) << "no reason given\n" << run.output;
  EXPECT_EQ(run.output.find(said, at + 1), std::string::npos) << "said more than once\n" << run.output;
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// With -mouse A the host mouse reaches the cartridge once a click in the
// window took it, and no longer after Ctrl+F9 let it go.
TEST(Window, TheHostMouseMovesTheMsxMouseWhileTaken) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  const std::string folder = CopyOfRunFolder("vexa-mouse");
  XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start("320x240x16", "", error)) << error;
  const std::string cartridge = std::string(VEXA_Z80_DIR) + "/mouse_probe.bin";
  // The probe prints a line for every frame the mouse moved or a button is
  // down. Before the click nothing reaches it; after Ctrl+F9, nothing.
  // clang-format off
  WriteScript(folder + "/mouse.sh",
              "'" + VexaProgram() + "' -mouse A '" + cartridge + "' >out.txt 2>&1 &\n"
              "pid=$!\n"
              "(sleep 60; kill -KILL $pid) >/dev/null 2>&1 &\n"
              "watchdog=$!\n"
              "i=0\n"
              "while [ $i -lt 300 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do\n"
              "  if ! kill -0 $pid 2>/dev/null; then kill $watchdog 2>/dev/null; cat out.txt; exit 1; fi\n"
              "  sleep 0.1; i=$((i+1))\n"
              "done\n"
              "window=$(timeout 10 xdotool search --sync --name '^Vexa - mouse_probe.bin$' | head -n 1)\n"
              "echo \"window '$window'\"\n"
              "xdotool windowfocus --sync $window\n"
              "sleep 4\n"  // C-BIOS starts the cartridge
              "xdotool mousemove --window $window 100 100 sleep 0.3 mousemove --window $window 140 100\n"
              "sleep 0.5\n"
              "echo BEFORE $(grep -c '^X ' out.txt) >>marks.txt\n"
              "xdotool mousemove --window $window 160 120 click 1\n"
              "sleep 0.5\n"
              "echo TAKEN $(grep -c '^X ' out.txt) >>marks.txt\n"
              "xdotool mousemove_relative -- 30 0\n"
              "sleep 0.5\n"
              "xdotool key ctrl+F9\n"
              "sleep 0.5\n"
              "echo LET $(grep -c '^X ' out.txt) >>marks.txt\n"
              "xdotool mousemove --window $window 60 60\n"
              "sleep 0.5\n"
              "echo AFTER $(grep -c '^X ' out.txt) >>marks.txt\n"
              "xdotool key F10\n"
              "wait $pid\n"
              "echo \"vexa exit status $?\"\n"
              "kill $watchdog 2>/dev/null\n"
              "cat out.txt marks.txt\n");
  // clang-format on
  const CommandResult run = RunRetryingDisplayFailure(server, "timeout 90 sh mouse.sh", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
  // The probe's lines so far at each mark.
  auto linesAt = [&](const std::string& mark) {
    const size_t at = run.output.find("\n" + mark + " ");
    return at == std::string::npos ? -1 : std::stoi(run.output.substr(at + mark.size() + 2));
  };
  EXPECT_EQ(linesAt("BEFORE"), 0) << "moved before the click\n" << run.output;
  EXPECT_EQ(linesAt("TAKEN"), 0) << "the taking click reached the MSX\n" << run.output;
  EXPECT_GT(linesAt("LET"), 0) << "no movement while taken\n" << run.output;
  EXPECT_EQ(linesAt("AFTER"), linesAt("LET")) << "moved after Ctrl+F9\n" << run.output;
  EXPECT_NE(run.output.find("X E2 Y 00 B 3\n"), std::string::npos) << "30 to the right\n" << run.output;
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

TEST(Window, AScreenThatCannotBeOpenedGivesSdlsReasonAndStatus1) {
  if (!WindowProgramBuilt) GTEST_SKIP() << "vexa is not built (no SDL 1.2 for this target)";
  const CommandResult run =
      RunCommand("env -u DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '" + VexaProgram() + "'", VEXA_RUN_DIR);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("vexa: cannot open the screen: No available video device"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("RUNNING ROM CODE"), std::string::npos) << run.output;
}

}  // namespace
