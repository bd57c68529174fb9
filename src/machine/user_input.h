// The user's buttons and actions, the shown picture and its pacing rules,
// shared by every front end. A host drains its own events and hands each
// button to ButtonEvent, so that the SDL host and the headless runner go
// through the same table.
#pragma once
#include <array>
#include <cstdint>

#include "devices/joystick.h"
#include "devices/msx_keyboard.h"
#include "devices/ppi.h"
#include "support/log.h"

extern volatile int quitRequested;
// The front end's copy of the keyboard matrix (a 0 bit = pressed), copied
// into keyboardMatrix at every poll.
extern uint8_t hostKeyboard[16];
// Set while button R is held.
extern bool shiftHeld;
// Index into diskListA and diskListB of the image in drive A and B.
extern int currentDisk[2];
// The on-screen message (a private copy) or null, and the screen updates
// it has left after the current one.
extern char* messageText;
extern int messageFramesLeft;
// 50 or 60; chosen at the end of every screen update from R#9 bit 1.
extern int frameRate;

// The GP2X controls as SDL's joystick driver numbers them.
enum Gp2xButton : int {
  ButtonUp = 0,
  ButtonUpLeft = 1,
  ButtonLeft = 2,
  ButtonDownLeft = 3,
  ButtonDown = 4,
  ButtonDownRight = 5,
  ButtonRight = 6,
  ButtonUpRight = 7,
  ButtonStart = 8,
  ButtonSelect = 9,
  ButtonL = 10,
  ButtonR = 11,
  ButtonA = 12,
  ButtonB = 13,
  ButtonY = 14,
  ButtonX = 15,
  ButtonVolumeUp = 16,
  ButtonVolumeDown = 17,
  ButtonClick = 18,
};

// Releases every key and button, empties both drives' indexes and the
// message, and starts again at 50 frames per second. Run by FrontEndOpen.
void ResetUserInput();
// Frees the message text; run by FrontEndClose.
void ClearMessage();
// One press or release of a GP2X button, as the host's event queue gives it.
// SELECT without R opens and closes the on-screen keyboard, which then takes
// the stick, A and B (see machine/onscreen_keyboard.h).
// The buttons go through the button map first (ApplyButtonMap); START
// without R opens the menu (machine/menu.h), which then takes every button.
void ButtonEvent(int button, bool pressed);
// One event of a role, by the GP2X button whose meaning it has, after the
// button map: what a gamepad and the keyboard as joystick deliver.
void RoleEvent(int button, bool pressed);
// Builds the button map from the settings (trigger A, trigger B, on-screen
// keyboard and menu roles).
void ApplyButtonMap();
// The role (a GP2X button) of a desktop gamepad's button, or -1.
int PadButtonRole(int padButton);
// Presses or releases one MSX key in hostKeyboard.
void SetHostKey(MsxKeyPosition key, bool pressed);
// Puts the next image of the drive's list (0 A, 1 B) into the drive and
// shows its name.
void NextDisk(int drive);
// Replaces the on-screen message with a copy of text, shown for 51 updates.
void SetMessage(const char* text);
// Logs text (an Info message on `channel`) and shows the same text on the
// screen, for news that the user reads in either place.
void Announce(LogChannel channel, const char* text);

// Called once per emulated frame: drains the host's events, then copies
// hostKeyboard into keyboardMatrix.
void PollInput();
// Shows the finished picture (every framesPerUpdate frames).
void ShowFrame();

// Steps of ShowFrame that do not depend on the host: copies frameBuffer into
// a screen of `pitch` bytes per row, draws the on-screen keyboard and the
// message, and counts the message down.
void ComposeFrame(uint8_t* pixels, int pitch);
// Draws messageText centred over a screen of `pitch` bytes per row.
void DrawMessage(uint8_t* pixels, int pitch);
// Milliseconds that one screen update lasts at the current frame rate.
unsigned FramePeriod();
// Takes the frame rate of the next update from R#9 bit 1 (set: 50 Hz).
void ChooseFrameRate();

// 256 glyphs of 8 rows, bit 7 the leftmost pixel.
extern const std::array<uint8_t, 256 * 8> MessageFont;
