#include "frontend/sdl_host.h"

#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "machine/user_input.h"
#include "sound/sound.h"
#include "video/renderer.h"

// Minimal SDL host until the display and input work lands.
namespace {

SDL_Surface* screen;

int FrontEndOpen() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return 0;
  std::atexit(SDL_Quit);
  SDL_JoystickOpen(0);
  screen = SDL_SetVideoMode(screenWidth, screenHeight, 16, 0);
  if (!screen) return 0;
  SDL_ShowCursor(SDL_DISABLE);
  frameBuffer = static_cast<uint16_t*>(std::calloc(screenWidth * screenHeight, sizeof(uint16_t)));
  if (!frameBuffer) return 0;
  BuildHostColourTables();
  SoundOpen(22000, 0);
  return 1;
}

void FrontEndClose() {
  std::free(frameBuffer);
  frameBuffer = nullptr;
  SoundClose();
}

void ShowFrameOnScreen() {
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) {
    quitRequested = 1;
    return;
  }
  for (int y = 0; y < screenHeight; ++y)
    std::memcpy(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch, frameBuffer + y * screenWidth,
                screenWidth * 2);
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  SDL_UpdateRect(screen, 0, 0, 0, 0);
}

void PollSdlInput() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_QUIT) quitRequested = 1;
}

uint16_t MapRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(SDL_MapRGB(screen->format, r, g, b));
}

int OpenAudio(int, int*, AudioCallbackFunction) { return 0; }
void PauseAudio(int pause) { SDL_PauseAudio(pause); }
void LockAudio() { SDL_LockAudio(); }
void UnlockAudio() { SDL_UnlockAudio(); }
void CloseAudio() { SDL_CloseAudio(); }

}  // namespace

const HostInterface sdlHost = {FrontEndOpen, FrontEndClose, ShowFrameOnScreen, PollSdlInput, MapRgb,
                               OpenAudio,    PauseAudio,    LockAudio,         UnlockAudio,  CloseAudio};
