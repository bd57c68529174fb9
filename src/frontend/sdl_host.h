// The SDL 1.2 host: the window, pacing, the desktop keyboard, joysticks and
// the audio device.
#pragma once
#include "support/host.h"

extern const HostInterface sdlHost;
