// The operations through which the core reaches its host. The SDL front end
// and the headless runner each install one set before the program entry runs.
#pragma once
#include <cstdint>

using AudioCallbackFunction = void (*)(void* userData, uint8_t* stream, int length);

struct HostInterface {
  // Opens the host side (screen, buttons, sound through SoundOpen); 1 or 0.
  int (*frontEndOpen)();
  void (*frontEndClose)();
  // Shows the finished frameBuffer and paces to real time: the host side of ShowFrame.
  void (*showFrame)();
  // Drains host events into the button handling; once per emulated frame.
  void (*pollInput)();
  // Maps an RGB colour to a host pixel of the 16-bit screen format.
  uint16_t (*mapRgb)(uint8_t red, uint8_t green, uint8_t blue);
  // Audio device, signed 16-bit little-endian stereo: open takes the wanted
  // rate and buffer length in sample frames, stores the granted length into
  // *samples and returns the granted rate, or 0 when there is no device. The
  // callback only reads the sound ring that the emulation thread fills, so
  // the lock entries guard nothing of the core's; they stay for a host's own use.
  int (*openAudio)(int rate, int* samples, AudioCallbackFunction callback);
  void (*pauseAudio)(int pause);
  void (*lockAudio)();
  void (*unlockAudio)();
  void (*closeAudio)();
};

extern const HostInterface* host;
void SetHost(const HostInterface* hostInterface);
