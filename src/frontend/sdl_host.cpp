#include "frontend/sdl_host.h"

#include <SDL/SDL.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/mouse.h"
#include "frontend/desktop_keyboard.h"
#include "frontend/gamepad.h"
#include "frontend/window_scale.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/menu.h"
#include "machine/screenshot.h"
#include "machine/settings_file.h"
#include "machine/state_actions.h"
#include "machine/user_input.h"
#include "sound/sound.h"
#include "sound/sound_ring.h"
#include "support/log.h"
#include "support/png_file.h"
#include "video/renderer.h"

namespace {

SDL_Surface* screen;
// The picture with its message, before it is scaled into the screen; only
// used when the screen does not take the picture as it is.
uint16_t* composeBuffer;
int pictureScale = 1;
int pictureLeft, pictureTop;
int desktopWidth, desktopHeight;  // the host screen's size before the first mode set; 0 when unknown
bool fullScreen;
bool paused;
bool audioOpen;
std::string windowTitle;

// "Vexa - GAME.ROM" after the first cartridge file that can be read, else "Vexa".
void ChooseWindowTitle() {
  windowTitle = "Vexa";
  for (const char* name : {machineConfig.cartridgeAFileName, machineConfig.cartridgeBFileName}) {
    if (!name || access(name, R_OK) != 0) continue;
    const char* slash = std::strrchr(name, '/');
    windowTitle += " - ";
    windowTitle += slash ? slash + 1 : name;
    return;
  }
}

// Opens the screen as a window of 320 x 240 times the scale, or in full
// screen at the desktop's size with the picture centred at the largest
// scale that fits. Always 16 bits per pixel, so the pixel format (and with
// it the host colour tables) stays the same across mode changes.
bool SetScreenMode(bool full) {
  int width, height;
  Uint32 flags = 0;
  if (full) {
    flags = SDL_FULLSCREEN;
    if (desktopWidth >= screenWidth && desktopHeight >= screenHeight) {
      width = desktopWidth;
      height = desktopHeight;
      // The window's scale (-scale) is for windows: full screen, from the
      // command line or F11, fills the screen as far as whole pixels allow.
      pictureScale = LargestScaleThatFits(screenWidth, screenHeight, width, height);
    } else {
      pictureScale = ChooseWindowScale(machineConfig.windowScale, 0, 0);
      width = screenWidth * pictureScale;
      height = screenHeight * pictureScale;
    }
  } else {
    pictureScale = ChooseWindowScale(machineConfig.windowScale, desktopWidth, desktopHeight);
    width = screenWidth * pictureScale;
    height = screenHeight * pictureScale;
  }
  SDL_Surface* surface = SDL_SetVideoMode(width, height, 16, flags);
  if (!surface) return false;
  screen = surface;
  fullScreen = full;
  pictureLeft = (screen->w - screenWidth * pictureScale) / 2;
  pictureTop = (screen->h - screenHeight * pictureScale) / 2;
  if (pictureLeft < 0 || pictureTop < 0) pictureLeft = pictureTop = 0;
  SDL_FillRect(screen, nullptr, 0);
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

// True when the picture goes into the screen as it is, rows included.
bool PictureFitsScreenAsIs() {
  return pictureScale == 1 && pictureLeft == 0 && pictureTop == 0 && screen->w == screenWidth &&
         screen->h == screenHeight;
}

void OpenGamepads() {
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count && i < MaxGamepads; ++i) {
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (!joystick) continue;
    SetGamepadTable(
        i, ChooseJoystickTable(SDL_JoystickName(i), SDL_JoystickNumButtons(joystick), SDL_JoystickNumAxes(joystick),
                               SDL_JoystickNumHats(joystick), machineConfig.joystickTable));
  }
}

int FrontEndOpen() {
  ResetUserInput();
  ReleaseDesktopKeys();
  paused = false;
  // Caps Lock as a key: a press and a release for each stroke, instead of
  // SDL's lock (press when it locks, release when it unlocks).
  setenv("SDL_DISABLE_LOCK_KEYS", "1", 1);
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
    Log(LogChannel::Host, LogLevel::Error, "vexa: cannot open the screen: %s\n", SDL_GetError());
    return 0;
  }
  std::atexit(SDL_Quit);
  OpenGamepads();
  if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
    desktopWidth = info->current_w;
    desktopHeight = info->current_h;
  }
  ChooseWindowTitle();
  SDL_WM_SetCaption(windowTitle.c_str(), "Vexa");
  if (!SetScreenMode(machineConfig.fullScreen != 0)) {
    Log(LogChannel::Host, LogLevel::Error, "vexa: cannot open the screen: %s\n", SDL_GetError());
    return 0;
  }
  const size_t pixels = static_cast<size_t>(screenWidth) * screenHeight;
  frameBuffer = static_cast<uint16_t*>(std::calloc(pixels, sizeof(uint16_t)));
  composeBuffer = static_cast<uint16_t*>(std::calloc(pixels, sizeof(uint16_t)));
  if (!frameBuffer || !composeBuffer) {
    Log(LogChannel::Host, LogLevel::Error, "vexa: out of memory for the picture\n");
    return 0;
  }
  BuildHostColourTables();
  SoundOpen(22000, machineConfig.verbose);
  return 1;
}

void FrontEndClose() {
  Log(LogChannel::Startup, LogLevel::Progress, "Shutting down...\n");
  std::free(frameBuffer);
  frameBuffer = nullptr;
  std::free(composeBuffer);
  composeBuffer = nullptr;
  SoundClose();
  ClearMessage();
}

// With the audio device open the frames follow its consumption: while the
// sound ring holds more than the pacing fill, sleep until the device has
// taken some; when it runs low, go on at once so that the device never
// starves. False when the device takes nothing for a while (paused or
// stuck): the timer paces that frame instead.
bool PaceToAudioDevice() {
  const Uint32 start = SDL_GetTicks();
  while (SoundRingFill() > SoundPacingFrames()) {
    if (SDL_GetTicks() - start > 250) return false;
    SDL_Delay(1);
  }
  return true;
}

int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int64_t nextFrameDue;  // on the monotonic clock; 0: the next update is not waited for

// Paces the emulation to real time: sleeps until the current update is due,
// one update period (framesPerUpdate frames at the current frame rate) after
// the previous one. An update more than two periods late starts the count
// again from now instead of hurrying to catch up.
void SleepUntilFrameDue() {
  const int64_t period = int64_t{machineConfig.framesPerUpdate} * 1000000000 / frameRate;
  const int64_t now = MonotonicNanoseconds();
  if (nextFrameDue == 0 || now - nextFrameDue > 2 * period) {
    nextFrameDue = now + period;
    return;
  }
  if (nextFrameDue > now) {
    const timespec due = {static_cast<time_t>(nextFrameDue / 1000000000), static_cast<long>(nextFrameDue % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
  }
  nextFrameDue += period;
}

// Draws frameBuffer and the message into the screen; false when the screen
// cannot be locked.
bool DrawPicture() {
  const bool mustLock = SDL_MUSTLOCK(screen);
  if (mustLock && SDL_LockSurface(screen) < 0) return false;
  uint8_t* pixels = static_cast<uint8_t*>(screen->pixels);
  if (PictureFitsScreenAsIs()) {
    ComposeFrame(pixels, screen->pitch);
  } else {
    ComposeFrame(reinterpret_cast<uint8_t*>(composeBuffer), screenWidth * 2);
    CopyScaled(composeBuffer, screenWidth, screenHeight, pixels, screen->pitch, pictureScale, pictureLeft, pictureTop);
  }
  if (mustLock) SDL_UnlockSurface(screen);
  return true;
}

// Paces one update: to the audio device when there is one, else to the
// clock (then the timer's count starts again after audio pacing).
void Pace() {
  if (FastForwarding()) {
    nextFrameDue = 0;  // as fast as the host allows
    return;
  }
  // While the menu holds the machine no sound is made: the clock paces.
  if (audioOpen && !menuOpen && PaceToAudioDevice()) {
    nextFrameDue = 0;
    return;
  }
  SleepUntilFrameDue();
}

// Fast-forward shows one update in this many.
constexpr int FastForwardShownEvery = 8;
int fastForwardSkipped;

void ShowFrameOnScreen() {
  soundDeviceDiscard = FastForwarding() && !menuOpen;
  if (FastForwarding() && !menuOpen && ++fastForwardSkipped < FastForwardShownEvery) {
    ChooseFrameRate();
    return;
  }
  fastForwardSkipped = 0;
  if (!DrawPicture()) quitRequested = 1;
  Pace();
  SDL_UpdateRect(screen, 0, 0, 0, 0);
  ChooseFrameRate();
}

// Shows the message at once, while the machine does not run.
void ShowMessageNow(const char* text) {
  SetMessage(text);
  if (DrawPicture()) SDL_UpdateRect(screen, 0, 0, 0, 0);
}

void ToggleFullScreen() {
  // The menu's option follows F11, so that the next poll keeps the new mode.
  if (SetScreenMode(!fullScreen)) {
    machineConfig.fullScreen = fullScreen;
    return;
  }
  // Back to the mode that worked; without any screen the run ends.
  if (!SetScreenMode(fullScreen)) {
    Log(LogChannel::Host, LogLevel::Error, "vexa: cannot open the screen again: %s\n", SDL_GetError());
    quitRequested = 1;
  }
}

// Writes the shown picture (without the message) beside the state file.
void SaveScreenshot() {
  const std::string name = NextScreenshotName(machineConfig.stateFileName);
  std::string error = "every name of the series is taken";
  bool saved = false;
  if (!name.empty()) {
    std::vector<uint8_t> rgb(static_cast<size_t>(screenWidth) * screenHeight * 3);
    for (size_t i = 0; i < static_cast<size_t>(screenWidth) * screenHeight; ++i)
      SDL_GetRGB(frameBuffer[i], screen->format, &rgb[i * 3], &rgb[i * 3 + 1], &rgb[i * 3 + 2]);
    saved = WritePngRgb(name.c_str(), rgb.data(), screenWidth, screenHeight, &error);
  }
  if (saved) {
    Log(LogChannel::Host, LogLevel::Info, "Screenshot saved as %s\n", name.c_str());
    SetMessage("\n Screenshot saved \n\n");
  } else {
    Log(LogChannel::Host, LogLevel::Error, "vexa: cannot write the screenshot '%s': %s\n", name.c_str(), error.c_str());
    SetMessage("\n Screenshot NOT saved \n\n");
  }
}

// The host mouse drives an MSX mouse while the window has it: a click in the
// window takes it (grabbed, so that its movement never stops at the
// window's edge), Ctrl+F9, the menu or leaving the window lets it go.
bool mouseTaken;

bool MachineHasMouse() {
  return machineConfig.joystickTypeA == JoystickTypeMouse || machineConfig.joystickTypeB == JoystickTypeMouse;
}

void TakeMouse(bool take) {
  if (take == mouseTaken) return;
  mouseTaken = take;
  SDL_WM_GrabInput(take ? SDL_GRAB_ON : SDL_GRAB_OFF);
  MouseSetButtons(0);
  SetMessage(take ? "\n Mouse taken: Ctrl+F9 lets it go \n\n" : "\n Mouse let go \n\n");
}

void MouseButtonsFromHost() {
  const uint8_t state = SDL_GetMouseState(nullptr, nullptr);
  MouseSetButtons(static_cast<uint8_t>(((state & SDL_BUTTON(SDL_BUTTON_LEFT)) ? 1 : 0) |
                                       ((state & SDL_BUTTON(SDL_BUTTON_RIGHT)) ? 2 : 0)));
}

void RunEmulatorAction(EmulatorAction action) {
  switch (action) {
    case ActionPause: paused = !paused; break;
    case ActionSaveState: SaveStateToSlot(); break;
    case ActionLoadState: LoadStateFromSlot(); break;
    case ActionPreviousSlot: ChangeStateSlot(-1); break;
    case ActionNextSlot: ChangeStateSlot(1); break;
    case ActionNextDiskA: NextDisk(0); break;
    case ActionNextDiskB: NextDisk(1); break;
    case ActionQuit: quitRequested = 1; break;
    case ActionReset: MachineReset(true); break;
    case ActionFullScreen: ToggleFullScreen(); break;
    case ActionScreenshot: SaveScreenshot(); break;
    case ActionReleaseMouse: TakeMouse(false); break;
    case ActionMenu:
      if (menuOpen) {
        CloseMenu();
      } else {
        TakeMouse(false);  // the menu takes the input
        OpenMenu();
      }
      break;
    case ActionVolumeDown: ChangeVolume(-10); break;
    case ActionVolumeUp: ChangeVolume(10); break;
    case ActionFastForward:  // held: see HandleEvent
    case ActionNone: break;
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: quitRequested = 1; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool pressed = event.type == SDL_KEYDOWN;
      const SDLKey key = event.key.keysym.sym;
      const EmulatorAction action =
          FindEmulatorAction(key, (event.key.keysym.mod & KMOD_SHIFT) != 0, (event.key.keysym.mod & KMOD_CTRL) != 0);
      if (action == ActionFastForward) {
        fastForwardHeld = pressed;
      } else if (action != ActionNone) {
        if (pressed) {
          const bool wasOpen = menuOpen;
          RunEmulatorAction(action);
          // The MSX sees no key held down while the menu has the keyboard.
          if (menuOpen && !wasOpen) ReleaseDesktopKeys();
        }
      } else if (menuOpen) {
        // The menu has the keyboard; releases still reach the MSX keys
        // held before it opened.
        if (!pressed) {
          DesktopKeyEvent(key, false);
        } else if (const int button = MenuButtonOfKey(key); button >= 0) {
          RoleEvent(button, true);
          RoleEvent(button, false);
        } else if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)) {
          MenuLetter(static_cast<char>(key));
        }
      } else if (const int button = KeyboardJoystickOn()
                                        ? JoystickButtonOfKey(key, userSettings.joystickKeyA, userSettings.joystickKeyB)
                                        : -1;
                 button >= 0) {
        RoleEvent(button, pressed);
      } else {
        DesktopKeyEvent(key, pressed);
      }
      break;
    }
    case SDL_ACTIVEEVENT:
      // Keys released while another window has the keyboard never arrive here.
      if ((event.active.state & SDL_APPINPUTFOCUS) && !event.active.gain) {
        ReleaseDesktopKeys();
        TakeMouse(false);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!MachineHasMouse() || menuOpen) break;
      if (!mouseTaken) {
        if (event.type == SDL_MOUSEBUTTONDOWN) TakeMouse(true);  // the taking click is not the MSX's
      } else {
        MouseButtonsFromHost();
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseTaken) MouseMove(event.motion.xrel, event.motion.yrel);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      GamepadButtonEvent(event.jbutton.which, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
      break;
    case SDL_JOYAXISMOTION: GamepadAxisEvent(event.jaxis.which, event.jaxis.axis, event.jaxis.value); break;
    case SDL_JOYHATMOTION: GamepadHatEvent(event.jhat.which, event.jhat.hat, event.jhat.value); break;
    default: break;
  }
}

// Holds the machine, and its sound, until F6 again or a quit; the other
// emulator keys still work.
void StayPaused() {
  if (audioOpen) SDL_PauseAudio(1);
  ShowMessageNow("\n Paused \n\n");
  SDL_Event event;
  while (paused && !quitRequested && SDL_WaitEvent(&event)) {
    HandleEvent(event);
    // Shows what a key did (a screenshot's message, the other screen mode).
    if (event.type == SDL_KEYDOWN && paused && DrawPicture()) SDL_UpdateRect(screen, 0, 0, 0, 0);
  }
  paused = false;
  ClearMessage();
  nextFrameDue = 0;
  if (audioOpen) SDL_PauseAudio(0);
}

void PollSdlInput() {
  BeginDesktopKeyPoll();
  SDL_Event event;
  const bool wasOpen = menuOpen;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // START or a gamepad button opened the menu: no MSX key stays held.
  if (menuOpen && !wasOpen) ReleaseDesktopKeys();
  // A cartridge picked in the menu names the window.
  static const char* titledCartridge = machineConfig.cartridgeAFileName;
  if (machineConfig.cartridgeAFileName != titledCartridge) {
    titledCartridge = machineConfig.cartridgeAFileName;
    ChooseWindowTitle();
    SDL_WM_SetCaption(windowTitle.c_str(), "Vexa");
  }
  // The menu's full-screen option.
  if ((machineConfig.fullScreen != 0) != fullScreen) {
    ToggleFullScreen();
    machineConfig.fullScreen = fullScreen;
  }
  if (paused) StayPaused();
}

uint16_t MapRgb(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint16_t>(SDL_MapRGB(screen->format, r, g, b)); }

int OpenAudio(int rate, int* samples, AudioCallbackFunction callback) {
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(*samples);
  wanted.callback = callback;
  wanted.userdata = nullptr;
  // Without an "obtained" record SDL converts to the device's format itself,
  // so the callback always gets the format asked for.
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    // Opened once per run: said once.
    Log(LogChannel::Sound, LogLevel::Error, "vexa: no audio device, sound is off: %s\n", SDL_GetError());
    return 0;
  }
  audioOpen = true;
  *samples = wanted.samples;
  return wanted.freq;
}

void PauseAudio(int pause) {
  if (audioOpen) SDL_PauseAudio(pause);
}
void LockAudio() {
  if (audioOpen) SDL_LockAudio();
}
void UnlockAudio() {
  if (audioOpen) SDL_UnlockAudio();
}
void CloseAudio() {
  if (!audioOpen) return;
  SDL_CloseAudio();
  audioOpen = false;
}

}  // namespace

const HostInterface sdlHost = {FrontEndOpen, FrontEndClose, ShowFrameOnScreen, PollSdlInput, MapRgb,
                               OpenAudio,    PauseAudio,    LockAudio,         UnlockAudio,  CloseAudio};
