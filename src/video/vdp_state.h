// The VDP's parts of a state file beyond the base blocks: the scanline
// handler's timing and the command engine's running command. Each part is
// saved, read into a staging copy (checked, nothing live changes), and then
// applied once every part of the file has been read.
#pragma once
#include "support/state_stream.h"

void SaveVdpTimingState(StateWriter& out);
void ReadVdpTimingState(StateReader& in);
void ApplyVdpTimingState();
// A file without the part: the scanline handler's start values.
void ResetVdpTimingState();

void SaveCommandEngineState(StateWriter& out);
void ReadCommandEngineState(StateReader& in);
void ApplyCommandEngineState();
// A file without the part: no command runs.
void ResetCommandEngineState();

// The picture in progress: the lines of the current frame that the
// renderers have drawn into frameBuffer before the save, in the host's pixel
// format (a file taken to a host of another format shows one frame in other
// colours).
void SavePictureState(StateWriter& out);
void ReadPictureState(StateReader& in);
void ApplyPictureState();
