// The GP2X button table, the R shift and the disk actions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/menu.h"
#include "machine/onscreen_keyboard.h"
#include "machine/settings_file.h"
#include "machine/user_input.h"
#include "media/disk.h"
#include "sound/sound.h"

namespace {

struct Event {
  int button;
  bool pressed;
};

namespace fs = std::filesystem;

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    machineConfig = MachineConfig{};
    userSettings = UserSettings{};
    ResetUserInput();
    quitRequested = 0;
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vexa-buttons-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
  }
  void TearDown() override {
    ClearMessage();
    ChangeDisk(0, nullptr);
    ChangeDisk(1, nullptr);
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  // A disk image of `size` bytes (a 720 KB disk unless told), sparse.
  static void MakeDisk(const std::string& name, uintmax_t size = 1440 * DiskSectorSize) {
    std::ofstream(name, std::ios::binary).flush();
    fs::resize_file(name, size);
  }
  static void Play(const std::vector<Event>& events) {
    for (const Event& e : events) ButtonEvent(e.button, e.pressed);
  }
  fs::path previous, folder;
};

constexpr bool Down = true;
constexpr bool Up = false;

TEST_F(Buttons, EventsReachTheJoystickBitsAndKeys) {
  const struct {
    const char* name;
    std::vector<Event> events;
    uint8_t joystick;
    uint8_t keyboardRow0;
    bool shift;
  } cases[] = {
      {"directions",
       {{ButtonUp, Down}, {ButtonLeft, Down}, {ButtonDown, Down}, {ButtonRight, Down}},
       0x0F,
       0xFF,
       false},
      {"up and down together", {{ButtonUp, Down}, {ButtonDown, Down}}, 0x03, 0xFF, false},
      {"direction released", {{ButtonRight, Down}, {ButtonUp, Down}, {ButtonRight, Up}}, 0x01, 0xFF, false},
      {"B is trigger A, A is trigger B", {{ButtonB, Down}, {ButtonA, Down}}, 0x30, 0xFF, false},
      {"diagonals and L do nothing",
       {{ButtonUpLeft, Down},
        {ButtonDownLeft, Down},
        {ButtonDownRight, Down},
        {ButtonUpRight, Down},
        {ButtonL, Down},
        {ButtonY, Down},
        {ButtonX, Down},
        {ButtonClick, Down},
        {99, Down}},
       0x00,
       0xFF,
       false},
      {"R held", {{ButtonR, Down}}, 0x00, 0xFF, true},
      {"R+A types 1, R+B types 0", {{ButtonR, Down}, {ButtonA, Down}, {ButtonB, Down}}, 0x00, 0xFC, true},
      {"shifted keys released", {{ButtonR, Down}, {ButtonA, Down}, {ButtonB, Down}, {ButtonA, Up}}, 0x00, 0xFE, true},
      // The release is read with R as it is at the release.
      {"A, then R, then A released: trigger B stays",
       {{ButtonA, Down}, {ButtonR, Down}, {ButtonA, Up}},
       0x20,
       0xFF,
       true},
      {"R, A, R released, A released: key 1 stays",
       {{ButtonR, Down}, {ButtonA, Down}, {ButtonR, Up}, {ButtonA, Up}},
       0x00,
       0xFD,
       false},
      {"stuck key 1 freed by a shifted press and release",
       {{ButtonR, Down},
        {ButtonA, Down},
        {ButtonR, Up},
        {ButtonA, Up},
        {ButtonR, Down},
        {ButtonA, Down},
        {ButtonA, Up}},
       0x00,
       0xFF,
       true},
      {"START and SELECT without R do nothing", {{ButtonStart, Down}, {ButtonSelect, Down}}, 0x00, 0xFF, false},
  };
  for (const auto& c : cases) {
    ResetUserInput();
    quitRequested = 0;
    Play(c.events);
    EXPECT_EQ(joystickState, c.joystick) << c.name;
    EXPECT_EQ(hostKeyboard[0], c.keyboardRow0) << c.name;
    EXPECT_EQ(shiftHeld, c.shift) << c.name;
    EXPECT_EQ(quitRequested, 0) << c.name;
    for (int row = 1; row < 16; ++row) EXPECT_EQ(hostKeyboard[row], 0xFF) << c.name;
  }
}

TEST_F(Buttons, SelectWithRQuits) {
  Play({{ButtonSelect, Up}, {ButtonR, Down}, {ButtonSelect, Up}});
  EXPECT_EQ(quitRequested, 0);
  Play({{ButtonSelect, Down}});
  EXPECT_EQ(quitRequested, 1);
}

TEST_F(Buttons, VolumeDownWithRCyclesDriveA) {
  const char* names[] = {"one.dsk", "two.dsk", "three.dsk", "four.dsk"};
  for (int i = 0; i < 4; ++i) {
    MakeDisk(names[i]);
    machineConfig.diskListA[i] = names[i];
  }
  machineConfig.diskListA[4] = nullptr;
  ButtonEvent(ButtonR, true);
  for (const char* expected : {"two.dsk", "three.dsk", "four.dsk", "one.dsk"}) {
    testing::internal::CaptureStdout();
    ButtonEvent(ButtonVolumeDown, true);
    ButtonEvent(ButtonVolumeDown, false);
    const std::string text = std::string("\n Disk A: ") + expected + " \n\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
    ASSERT_NE(messageText, nullptr);
    EXPECT_EQ(std::string(messageText), text);
    EXPECT_EQ(messageFramesLeft, 50);
  }
  EXPECT_EQ(currentDisk[0], 0);
  EXPECT_EQ(currentDisk[1], 0);
}

TEST_F(Buttons, VolumeUpWithRCyclesDriveBThroughAllThirtyTwo) {
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < MaxDisksPerDrive; ++i) names.push_back("disk" + std::to_string(i) + ".dsk");
  for (const std::string& name : names) MakeDisk(name, 720 * DiskSectorSize);
  for (int i = 0; i < MaxDisksPerDrive; ++i) machineConfig.diskListB[i] = names[i].c_str();
  machineConfig.diskListB[MaxDisksPerDrive] = nullptr;
  ButtonEvent(ButtonR, true);
  testing::internal::CaptureStdout();
  for (int i = 1; i <= MaxDisksPerDrive; ++i) {
    ButtonEvent(ButtonVolumeUp, true);
    EXPECT_EQ(currentDisk[1], i % MaxDisksPerDrive);
  }
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(messageText), "\n Disk B: disk0.dsk \n\n");
  EXPECT_NE(output.find("\n Disk B: disk31.dsk \n\n"), std::string::npos);
  EXPECT_EQ(currentDisk[0], 0);
}

// Without R the volume buttons change the volume, in steps of 10 from 0 to
// 100; the disks stay.
TEST_F(Buttons, DiskActionsNeedRAndTheVolumeButtonsAloneSetTheVolume) {
  testing::internal::CaptureStdout();
  Play({{ButtonVolumeUp, Down}, {ButtonVolumeDown, Down}, {ButtonVolumeDown, Down}});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Volume 100 \n\n\n Volume 90 \n\n\n Volume 80 \n\n");
  EXPECT_EQ(currentDisk[0], 0);
  EXPECT_EQ(soundDeviceVolume.load(), 80);
  ASSERT_NE(messageText, nullptr);
  EXPECT_STREQ(messageText, "\n Volume 80 \n\n");
  for (int i = 0; i < 12; ++i) ButtonEvent(ButtonVolumeDown, true);
  EXPECT_EQ(soundDeviceVolume.load(), 0);
}

TEST_F(Buttons, SingleDiskIsInsertedAgainWithItsMessage) {
  MakeDisk("DRIVEA.DSK");
  ButtonEvent(ButtonR, true);
  testing::internal::CaptureStdout();
  ButtonEvent(ButtonVolumeDown, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Disk A: DRIVEA.DSK \n\n");
  EXPECT_EQ(currentDisk[0], 0);
  EXPECT_TRUE(DiskPresent(0));
}

// With no disk named and no DRIVEA.DSK the drive is empty, and the message
// says so instead of naming a file that is not there.
TEST_F(Buttons, AnEmptyDriveSaysSo) {
  ButtonEvent(ButtonR, true);
  testing::internal::CaptureStdout();
  ButtonEvent(ButtonVolumeUp, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Drive B is empty (no DRIVEB.DSK) \n\n");
  ASSERT_NE(messageText, nullptr);
  EXPECT_EQ(std::string(messageText), "\n Drive B is empty (no DRIVEB.DSK) \n\n");
  EXPECT_FALSE(DiskPresent(1));
}

// An image that cannot be used gives its reason on the screen and on
// standard error, and the drive keeps the disk it held.
TEST_F(Buttons, AnImageThatCannotBeUsedChangesNothing) {
  MakeDisk("good.dsk");
  MakeDisk("odd.dsk", 1000);
  MakeDisk("empty.dsk", 0);
  const struct {
    const char* name;
    const char* screen;  // the reason's line on the screen
    const char* error;   // on standard error
  } cases[] = {
      {"odd.dsk", " its size matches no disk ", "its size, 1000 bytes, matches no disk (160, 180, 320, 360"},
      {"empty.dsk", " its size matches no disk ", "its size, 0 bytes, matches no disk"},
      {"gone.dsk", " No such file or directory ", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machineConfig.diskListA[0] = "good.dsk";
    machineConfig.diskListA[1] = c.name;
    machineConfig.diskListA[2] = nullptr;
    currentDisk[0] = 0;
    ASSERT_TRUE(ChangeDisk(0, "good.dsk"));
    const int held = diskHandle[0];
    ButtonEvent(ButtonR, true);
    testing::internal::CaptureStderr();
    ButtonEvent(ButtonVolumeDown, true);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(std::string("Disk A: ") + c.name + " not inserted: " + c.error), std::string::npos) << error;
    ASSERT_NE(messageText, nullptr);
    EXPECT_EQ(std::string(messageText), std::string("\n Disk A: ") + c.name + " NOT inserted \n" + c.screen + "\n\n");
    EXPECT_EQ(diskHandle[0], held);  // still good.dsk
    ButtonEvent(ButtonR, false);
  }
}

TEST_F(Buttons, PercentInFileNamesIsPrintedAsIs) {
  MakeDisk("a%sb%n.dsk");
  machineConfig.diskListA[0] = "a%sb%n.dsk";
  ButtonEvent(ButtonR, true);
  testing::internal::CaptureStdout();
  ButtonEvent(ButtonVolumeDown, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Disk A: a%sb%n.dsk \n\n");
}

// The settings give the trigger and menu roles to other buttons: the new
// button takes the role, the old one has none (its R combination too).
TEST_F(Buttons, RemappedRolesMoveToTheirNewButtons) {
  userSettings.buttonTriggerA = ButtonX;
  userSettings.buttonMenu = ButtonY;
  ApplyButtonMap();
  Play({{ButtonX, Down}});
  EXPECT_EQ(joystickState, 0x10);
  Play({{ButtonX, Up}, {ButtonB, Down}, {ButtonR, Down}, {ButtonB, Down}});
  EXPECT_EQ(joystickState, 0x00);
  EXPECT_EQ(hostKeyboard[0], 0xFF) << "R + B types nothing once B has no role";
  Play({{ButtonR, Up}, {ButtonStart, Down}});
  EXPECT_FALSE(menuOpen);
  Play({{ButtonY, Down}});
  EXPECT_TRUE(menuOpen);
  CloseMenu();
  userSettings = UserSettings{};
  ApplyButtonMap();
}

// START alone opens the menu, which takes every button (R still counts as
// held); R + START stays the reset.
TEST_F(Buttons, StartOpensTheMenuWhichTakesTheButtons) {
  Play({{ButtonRight, Down}, {ButtonStart, Down}});
  EXPECT_TRUE(menuOpen);
  EXPECT_EQ(joystickState, 0x00) << "opening releases what the port saw";
  Play({{ButtonDown, Down}, {ButtonLeft, Down}, {ButtonR, Down}});
  EXPECT_EQ(joystickState, 0x00);
  EXPECT_TRUE(shiftHeld);
  EXPECT_TRUE(menuOpen);
  Play({{ButtonR, Up}, {ButtonStart, Down}});
  EXPECT_FALSE(menuOpen);
  EXPECT_FALSE(shiftHeld);
}

// The on-screen keyboard opens where it was left.
TEST_F(Buttons, TheOnScreenKeyboardRemembersItsLastKey) {
  Play({{ButtonSelect, Down}});
  EXPECT_STREQ(HighlightedKeyLabel(), "SPACE");
  Play({{ButtonUp, Down}, {ButtonUp, Up}, {ButtonSelect, Down}, {ButtonSelect, Down}});
  EXPECT_STREQ(HighlightedKeyLabel(), "X");
  Play({{ButtonSelect, Down}});
}

}  // namespace
