#include "frontend/sdl_host.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "machine/config.h"
#include "machine/user_input.h"
#include "sound/sound.h"
#include "sound/sound_ring.h"
#include "video/renderer.h"

namespace {

SDL_Surface* screen;
Uint32 lastFrameTicks;
bool audioOpen;

int FrontEndOpen() {
  ResetUserInput();
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return 0;
  std::atexit(SDL_Quit);
  SDL_JoystickOpen(0);
  screen = SDL_SetVideoMode(screenWidth, screenHeight, 16, 0);
  if (!screen) return 0;
  SDL_ShowCursor(SDL_DISABLE);
  frameBuffer = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(screenWidth) * screenHeight, sizeof(uint16_t)));
  if (!frameBuffer) return 0;
  BuildHostColourTables();
  SoundOpen(22000, machineConfig.verbose);
  lastFrameTicks = 0;
  return 1;
}

void FrontEndClose() {
  if (machineConfig.verbose) std::printf("Shutting down...\n");
  std::free(frameBuffer);
  frameBuffer = nullptr;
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

// Paces one update: to the audio device when there is one, else busy-waits
// until the update period has passed since the last update.
void Pace() {
  if (audioOpen && PaceToAudioDevice()) {
    lastFrameTicks = SDL_GetTicks();
    return;
  }
  const Uint32 period = FramePeriod();
  Uint32 now;
  do now = SDL_GetTicks();
  while (now - lastFrameTicks < period);
  lastFrameTicks = now;
}

void ShowFrameOnScreen() {
  bool locked = false;
  bool drawn = true;
  if (SDL_MUSTLOCK(screen)) {
    if (SDL_LockSurface(screen) < 0) {
      quitRequested = 1;
      drawn = false;
    } else {
      locked = true;
    }
  }
  if (drawn) ComposeFrame(static_cast<uint8_t*>(screen->pixels), screen->pitch);
  Pace();
  if (locked) SDL_UnlockSurface(screen);
  SDL_UpdateRect(screen, 0, 0, 0, 0);
  ChooseFrameRate();
}

void PollSdlInput() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: quitRequested = 1; break;
      case SDL_JOYBUTTONDOWN: ButtonEvent(event.jbutton.button, true); break;
      case SDL_JOYBUTTONUP: ButtonEvent(event.jbutton.button, false); break;
      default: break;
    }
  }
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
  if (SDL_OpenAudio(&wanted, nullptr) < 0) return 0;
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
