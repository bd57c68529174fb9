// Sound capture of headless runs: the samples that go through the sound ring,
// drained on the emulation thread and written as 16-bit stereo WAV.
#pragma once

// Creates the file and attaches the capture to the sound ring; false (after
// a message on standard error) when the file cannot be created.
bool WavCaptureOpen(const char* fileName);
// Writes the samples the ring holds; once per emulated frame, and by the
// mixer whenever the ring is half full.
void WavCaptureDrain();
// Writes what is left, completes the header and closes the file; false when
// a write failed.
bool WavCaptureClose();
