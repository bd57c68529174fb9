// The SDL 1.2 host: screen, pacing, buttons and the audio device.
#pragma once
#include "support/host.h"

extern const HostInterface sdlHost;
