// Joysticks of the host: which table a device follows, and how a generic
// pad's stick, hat and buttons reach joystick A through the GP2X buttons.
#include <gtest/gtest.h>

#include <SDL/SDL_joystick.h>

#include "devices/joystick.h"
#include "frontend/gamepad.h"
#include "machine/menu.h"
#include "machine/settings_file.h"
#include "machine/user_input.h"

namespace {

TEST(Gamepad, TheTableFollowsWhatTheDeviceReports) {
  struct Case {
    const char* name;
    int buttons, axes, hats;
    uint8_t forced;
    JoystickTable table;
  };
  const Case cases[] = {
      {"GP2X", 19, 0, 0, JoystickTableAuto, JoystickTableGp2x},
      {"gp2x joystick", 8, 2, 0, JoystickTableAuto, JoystickTableGp2x},
      {"", 19, 0, 0, JoystickTableAuto, JoystickTableGp2x},  // the GP2X's buttons, no stick
      {nullptr, 19, 0, 0, JoystickTableAuto, JoystickTableGp2x},
      {"Logitech Gamepad F310", 11, 6, 1, JoystickTableAuto, JoystickTablePad},
      {"Some Pad", 19, 2, 0, JoystickTableAuto, JoystickTablePad},
      {"Some Pad", 4, 0, 1, JoystickTableAuto, JoystickTablePad},
      {"GP2X", 19, 0, 0, JoystickTablePad, JoystickTablePad},
      {"Logitech Gamepad F310", 11, 6, 1, JoystickTableGp2x, JoystickTableGp2x},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseJoystickTable(c.name, c.buttons, c.axes, c.hats, c.forced), c.table)
        << (c.name ? c.name : "(no name)") << ", " << c.buttons << " buttons, forced " << int{c.forced};
}

class GenericPad : public testing::Test {
 protected:
  void SetUp() override {
    ResetUserInput();
    SetGamepadTable(0, JoystickTablePad);
  }
};

// joystickState bits: up 1, down 2, left 4, right 8, trigger A 16, trigger B 32.
TEST_F(GenericPad, TheStickMovesJoystickAOutsideTheDeadZone) {
  struct Step {
    int axis, value;
    uint8_t state;
  };
  const Step steps[] = {
      {0, -StickDeadZone, 0x00}, {0, -StickDeadZone - 1, 0x04}, {1, 32767, 0x06},
      {0, 20000, 0x0A},          {1, StickDeadZone, 0x08},      {0, 0, 0x00},
      {2, 32767, 0x00},  // a second stick is not looked at
  };
  for (const Step& s : steps) {
    GamepadAxisEvent(0, s.axis, s.value);
    EXPECT_EQ(joystickState, s.state) << "axis " << s.axis << " at " << s.value;
  }
}

TEST_F(GenericPad, StickAndHatTogetherHoldADirectionUntilBothLetGo) {
  GamepadAxisEvent(0, 0, -32768);
  GamepadHatEvent(0, 0, SDL_HAT_LEFTUP);
  EXPECT_EQ(joystickState, 0x05);
  GamepadAxisEvent(0, 0, 0);
  EXPECT_EQ(joystickState, 0x05);
  GamepadHatEvent(0, 0, SDL_HAT_CENTERED);
  EXPECT_EQ(joystickState, 0x00);
}

TEST_F(GenericPad, ButtonsAreTheTriggersAndTheGp2xButtonsStayAsTheyAre) {
  GamepadButtonEvent(0, 0, true);
  EXPECT_EQ(joystickState, 0x10);
  GamepadButtonEvent(0, 1, true);
  EXPECT_EQ(joystickState, 0x30);
  GamepadButtonEvent(0, 0, false);
  GamepadButtonEvent(0, 1, false);
  GamepadButtonEvent(0, ButtonB, true);  // number 13 on a pad is no button of its table
  EXPECT_EQ(joystickState, 0x00);

  SetGamepadTable(1, JoystickTableGp2x);
  GamepadButtonEvent(1, ButtonB, true);
  GamepadAxisEvent(1, 0, -32768);  // the GP2X reports its stick as buttons
  EXPECT_EQ(joystickState, 0x10);
  GamepadButtonEvent(1, ButtonLeft, true);
  EXPECT_EQ(joystickState, 0x14);
}

// Button 7 opens the menu, which then takes the stick and the buttons; a
// button the settings name instead takes the role.
TEST_F(GenericPad, TheMenuButtonOpensTheMenuAndTheSettingsMoveTheRoles) {
  GamepadButtonEvent(0, 7, true);
  EXPECT_TRUE(menuOpen);
  GamepadAxisEvent(0, 0, 32767);
  GamepadHatEvent(0, 0, SDL_HAT_DOWN);
  EXPECT_EQ(joystickState, 0x00);
  GamepadHatEvent(0, 0, SDL_HAT_CENTERED);
  GamepadButtonEvent(0, 7, true);
  EXPECT_FALSE(menuOpen);

  userSettings.padTriggerA = 5;
  userSettings.padMenu = 9;
  GamepadButtonEvent(0, 7, true);
  EXPECT_FALSE(menuOpen);
  GamepadAxisEvent(0, 0, 0);
  GamepadAxisEvent(0, 0, 32767);
  GamepadButtonEvent(0, 5, true);
  EXPECT_EQ(joystickState, 0x18);  // right on the stick, and trigger A
  GamepadButtonEvent(0, 0, true);
  EXPECT_EQ(joystickState, 0x18) << "button 0 has no role once trigger A moved";
  GamepadButtonEvent(0, 9, true);
  EXPECT_TRUE(menuOpen);
  CloseMenu();
  userSettings = UserSettings{};
}

}  // namespace
