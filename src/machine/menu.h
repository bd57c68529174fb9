// The menu inside the picture: a file browser, the options, the state slots
// and the emulator's actions, drawn by the core over the picture (like the
// on-screen keyboard) and driven by the GP2X buttons through ButtonEvent,
// so that every front end shows and drives the same menu.
//
// While the menu is open the machine is held between two processor slices:
// no emulated time passes and no sound is made, but the host goes on showing
// frames and polling its buttons. Closing it lets the machine go on from the
// very slice end where it stopped, so a run with the menu opened and closed
// is the same run after it closes.
#pragma once
#include <cstdint>

extern bool menuOpen;
// Set by the menu to start the machine again (a new cartridge, another
// model); the quit request that comes with it ends the processor loop.
extern bool restartRequested;
// Fast-forward: held (a button or key) or toggled from the menu. Only the
// host acts on it (no pacing, frames and sound skipped); the machine runs
// as always.
extern bool fastForwardHeld;
extern bool fastForwardToggled;
inline bool FastForwarding() { return fastForwardHeld || fastForwardToggled; }
// Set by a front end that opens the browser at start-up when nothing is to
// run (no cartridge, disk, tape or state).
extern bool browseWhenIdle;

// Opens the main page, or the file browser; closes.
void OpenMenu();
void OpenFileBrowser();
void CloseMenu();
// Closed, on the main page, nothing pending. Run by ResetUserInput.
void ResetMenu();
// Start-up: opens the browser when browseWhenIdle and nothing is to run.
void OpenBrowserIfIdle();

// One GP2X button event while the menu is open; the menu takes every button.
void MenuButton(int button, bool pressed);
// A typed letter or digit (the desktop keyboard): the browser jumps to the
// next entry starting with it.
void MenuLetter(char letter);
// Draws the open menu over a 320 x 240 screen of `pitch` bytes per row.
void DrawMenu(uint8_t* pixels, int pitch);

// The machine's slice end while the menu is open (or a frame advance ends):
// shows frames and polls the host until the menu closes or the run ends,
// carrying out the state requests made meanwhile. Returns the request the
// processor loop goes on with.
uint16_t HoldMachineInMenu(uint16_t request);
// True when the slice end must call HoldMachineInMenu.
extern bool machineHoldPending;
// The input poll: a frame advance that has run its frame opens the menu again.
void MenuPoll();

// The volume as the device plays it (volume and mute of the settings).
void ApplyVolume();
// Changes the volume by `step` percent (VOL+ / VOL- and the desktop keys),
// with an on-screen message, and saves the settings.
void ChangeVolume(int step);
void ToggleMute();
