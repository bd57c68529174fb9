// The GP2X button table, the R shift and the disk actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/menu.h"
#include "machine/onscreen_keyboard.h"
#include "machine/settings_file.h"
#include "machine/user_input.h"
#include "sound/sound.h"

namespace {

struct Event {
  int button;
  bool pressed;
};

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    machineConfig = MachineConfig{};
    userSettings = UserSettings{};
    ResetUserInput();
    quitRequested = 0;
  }
  void TearDown() override { ClearMessage(); }
  static void Play(const std::vector<Event>& events) {
    for (const Event& e : events) ButtonEvent(e.button, e.pressed);
  }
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
  for (int i = 0; i < 4; ++i) machineConfig.diskListA[i] = names[i];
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
  ButtonEvent(ButtonR, true);
  testing::internal::CaptureStdout();
  ButtonEvent(ButtonVolumeDown, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Disk A: DRIVEA.DSK \n\n");
  EXPECT_EQ(currentDisk[0], 0);
}

TEST_F(Buttons, PercentInFileNamesIsPrintedAsIs) {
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
