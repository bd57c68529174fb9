// The keyboard witness: key_echo.bin prints every character the BIOS
// keyboard routine returns, so a run's output shows what the MSX typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/run.h"

namespace {

// What the cartridge echoed between its "READY" line and the end of the run.
std::string Echoed(const std::string& output) {
  const size_t ready = output.find("READY\n");
  if (ready == std::string::npos) return "(no READY)";
  const size_t end = output.find("EXITED", ready);
  return output.substr(ready + 6, end == std::string::npos ? std::string::npos : end - ready - 6);
}

// A shell word that holds `text` unchanged.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RunKeyEcho(const std::string& options, int frames = 400, const std::string& folder = VEXA_RUN_DIR) {
  const std::string cartridge = std::string(VEXA_Z80_DIR) + "/key_echo.bin";
  const CommandResult run = RunCommand(
      HeadlessProgram() + " --frames " + std::to_string(frames) + " " + options + " '" + cartridge + "'", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  return Echoed(run.output);
}

TEST(KeyEcho, ButtonKeysReachTheBiosKeyboardRoutine) {
  EXPECT_EQ(RunKeyEcho("--press 300:R+A:3 --press 320:R+B:3"), "10");
}

// Named keys, held together: SHIFT makes a capital; RETURN ends the line.
TEST(KeyEcho, ScriptedKeysAreHeld) {
  EXPECT_EQ(RunKeyEcho("--key 300:SHIFT+Q:3 --key 310:W:3 --key 320:RETURN:3 --key 330:ESC:3 --key 340:7:3"),
            "Qw\n<1B>7");
}

// Every printable character comes out as typed, with SHIFT where the
// international layout needs it, and \n as RETURN.
TEST(KeyEcho, TypedTextArrivesCharacterByCharacter) {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  std::string text;
  for (char c : printable) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(RunKeyEcho("--type " + Quoted("300:Vexa\\nss") + " --type " + Quoted("400:" + text), 1000),
            "Vexa\nss" + printable);
}

// SELECT opens the keyboard with SPACE highlighted; B types it; A and the
// stick pick a capital; after SELECT closes it, B is the trigger again and
// types nothing.
TEST(KeyEcho, OnScreenKeyboardTypesWithTheButtons) {
  EXPECT_EQ(RunKeyEcho("--press 300:SELECT:2 --press 310:B:3"
                       " --press 320:UP:1 --press 322:UP:1 --press 324:A:1 --press 330:B:3 --press 340:B:3"
                       " --press 350:SELECT:2 --press 360:B:3"),
            " Dd");
}

// The keyboard drawn over the picture: the panel with SHIFT latched (A) and
// the highlight moved up to D, as we looked at it and committed it.
TEST(KeyEcho, OnScreenKeyboardPicture) {
  const std::string folder = CopyOfRunFolder("vexa-osk");
  RunKeyEcho("--press 300:SELECT:2 --press 310:UP:1 --press 312:UP:1 --press 324:A:1 --screenshot shot.png", 340,
             folder);
  const testing::AssertionResult same =
      MatchesGoldenPng(std::string(VEXA_FIXTURE_DIR) + "/onscreen_keyboard.png", folder + "/shot.png");
  EXPECT_TRUE(same) << "the run is kept in " << folder;
  if (same) std::filesystem::remove_all(folder);
}

// While the keyboard is open the stick and B do not reach the joystick: the
// frontend_joystick cartridge prints every change of port A.
TEST(KeyEcho, OpenKeyboardKeepsTheStickAndTriggerFromThePort) {
  const std::string program = std::string(VEXA_Z80_DIR) + "/frontend_joystick.bin";
  const CommandResult run = RunCommand(HeadlessProgram() +
                                           " --frames 400 --press 300:UP:20 --press 310:SELECT:2"
                                           " --press 330:LEFT+B:5 --press 340:SELECT:2 --press 350:B:5 '" +
                                           program + "'",
                                       VEXA_RUN_DIR);
  ASSERT_EQ(run.status, 0) << run.output;
  const size_t ready = run.output.find("READY\n");
  ASSERT_NE(ready, std::string::npos) << run.output;
  // Up, released when the keyboard opens; nothing while it is open; B after it closed.
  EXPECT_EQ(run.output.substr(ready + 6, run.output.find("EXITED") - ready - 6),
            "J7F KFF\nJ7E KFF\nJ7F KFF\nJ6F KFF\nJ7F KFF\n")
      << run.output;
}

}  // namespace
