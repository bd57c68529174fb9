#include "headless_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/config.h"
#include "machine/user_input.h"
#include "sound/sound.h"
#include "video/renderer.h"
#include "wav_capture.h"

HeadlessOptions headlessOptions;
long headlessFrameCount;

namespace {

int FrontEndOpen() {
  frameBuffer = static_cast<uint16_t*>(std::calloc(screenWidth * screenHeight, sizeof(uint16_t)));
  if (!frameBuffer) return 0;
  BuildHostColourTables();
  SoundOpen(22000, 0);
  return 1;
}

void FrontEndClose() {
  if (machineConfig.verbose) std::printf("Shutting down...\n");
  std::free(frameBuffer);
  frameBuffer = nullptr;
  SoundClose();
}

void HeadlessShowFrame() {}

void HeadlessPollInput() {
  ++headlessFrameCount;
  WavCaptureFrame();
  if (headlessOptions.frames >= 0 && headlessFrameCount >= headlessOptions.frames) quitRequested = 1;
}

// RGB 5:6:5, the screen format of the target device.
uint16_t MapRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

int OpenAudio(int, int*, AudioCallbackFunction) { return 0; }
void PauseAudio(int) {}
void NoLock() {}
void CloseAudio() {}

bool ParseCount(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 0;
}

}  // namespace

const HostInterface headlessHost = {FrontEndOpen, FrontEndClose, HeadlessShowFrame, HeadlessPollInput, MapRgb,
                                    OpenAudio,    PauseAudio,    NoLock,    NoLock,    CloseAudio};

int TakeHeadlessOptions(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    auto needValue = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs %s\n", argv[0], arg, what);
        return nullptr;
      }
      return argv[++i];
    };
    if (std::strcmp(arg, "--frames") == 0) {
      const char* value = needValue("a number of frames");
      if (!value) return -1;
      if (!ParseCount(value, headlessOptions.frames)) {
        std::fprintf(stderr, "%s: --frames needs a number of frames, not '%s'\n", argv[0], value);
        return -1;
      }
    } else if (std::strcmp(arg, "--wav") == 0) {
      headlessOptions.wavFile = needValue("a file name");
      if (!headlessOptions.wavFile) return -1;
    } else if (std::strcmp(arg, "--bench") == 0) {
      headlessOptions.bench = true;
    } else {
      std::fprintf(stderr, "%s: Unknown option '%s'\n", argv[0], arg);
      return -1;
    }
  }
  argv[kept] = nullptr;
  return kept;
}

int HeadlessMain(int argc, char** argv) {
  argc = TakeHeadlessOptions(argc, argv);
  if (argc < 0) return 2;
  SetHost(&headlessHost);
  const auto start = std::chrono::steady_clock::now();
  if (headlessOptions.wavFile && !WavCaptureOpen(headlessOptions.wavFile)) return 2;
  int status = ProgramMain(argc, argv);
  if (!WavCaptureClose() && status == 0) status = 2;
  if (headlessOptions.bench) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frameRate = 60.0;
    const double emulatedSeconds = headlessFrameCount / frameRate;
    std::fprintf(stderr, "frames %ld, wall seconds %.3f, real time x%.1f\n", headlessFrameCount, seconds,
                 seconds > 0 ? emulatedSeconds / seconds : 0.0);
  }
  return status;
}
