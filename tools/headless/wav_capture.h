// Sound capture of headless runs: the mixer's output for each emulated frame,
// rendered on the emulation thread, written as 16-bit stereo WAV.
#pragma once

// Creates the file; false (after a message on standard error) when it cannot.
bool WavCaptureOpen(const char* fileName);
// Renders and writes the samples of one emulated frame. The fraction of a
// sample left over is carried to the next frame, so nothing drifts.
void WavCaptureFrame();
// Completes the header and closes the file; false when a write failed.
bool WavCaptureClose();
