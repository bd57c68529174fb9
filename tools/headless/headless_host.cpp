#include "headless_host.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/mouse.h"
#include "machine/config.h"
#include "machine/menu.h"
#include "machine/program.h"
#include "machine/state_actions.h"
#include "machine/state_file.h"
#include "machine/user_input.h"
#include "machine_dump.h"
#include "sound/sound.h"
#include "support/log.h"
#include "support/png_file.h"
#include "video/renderer.h"
#include "video/vdp.h"
#include "wav_capture.h"

HeadlessOptions headlessOptions;
long headlessFrameCount;
long headlessShownCount;
uint16_t headlessScreen[320 * 240];

namespace {

constexpr int HeadlessPitch = 320 * 2;
double emulatedSeconds;
// Set when a file the command line asked for could not be written (a
// capture, the dump, --save-state) or loaded (--load-state-at): status 2.
bool captureFailed;
bool stateSaved;  // --save-state done
std::string benchProgram;
// Set by SIGINT or SIGTERM: the run ends at the next frame as --frames would.
volatile std::sig_atomic_t stopSignalled;

void StopOnSignal(int) { stopSignalled = 1; }

// A second signal of the same kind ends the process at once (SA_RESETHAND).
void CatchStopSignals() {
  stopSignalled = 0;
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The benchmark program is built beside the runner, in z80/ of the build folder.
std::string FindBenchProgram() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  self[length] = '\0';
  std::string path(self);
  path = path.substr(0, path.rfind('/') + 1) + "z80/bench_busy.bin";
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

int FrontEndOpen() {
  ResetUserInput();
  if (screenWidth * screenHeight > 320 * 240) return 0;
  frameBuffer = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(screenWidth) * screenHeight, sizeof(uint16_t)));
  if (!frameBuffer) return 0;
  std::memset(headlessScreen, 0, sizeof headlessScreen);
  headlessFrameCount = 0;
  headlessShownCount = 0;
  emulatedSeconds = 0;
  // With --bench and no cartridge of the user's, run our busy program.
  if (headlessOptions.bench && std::strcmp(machineConfig.cartridgeAFileName, "CARTA.ROM") == 0 &&
      access("CARTA.ROM", R_OK) != 0) {
    benchProgram = FindBenchProgram();
    if (!benchProgram.empty()) machineConfig.cartridgeAFileName = benchProgram.c_str();
  }
  BuildHostColourTables();
  SoundOpen(22000, machineConfig.verbose);
  return 1;
}

void FrontEndClose() {
  Log(LogChannel::Startup, LogLevel::Progress, "Shutting down...\n");
  std::free(frameBuffer);
  frameBuffer = nullptr;
  SoundClose();
  ClearMessage();
}

bool SaveScreen(const char* fileName) {
  std::string error;
  if (WritePng565(fileName, headlessScreen, screenWidth, screenHeight, &error)) return true;
  HeadlessOptionError("cannot write the screenshot '%s': %s", fileName, error.c_str());
  captureFailed = true;
  return false;
}

// The same steps as on a real screen, without the pacing.
void HeadlessShowFrame() {
  ComposeFrame(reinterpret_cast<uint8_t*>(headlessScreen), HeadlessPitch);
  ChooseFrameRate();
  ++headlessShownCount;
  const HeadlessOptions& options = headlessOptions;
  if (options.screenshotEvery > 0 && headlessShownCount % options.screenshotEvery == 0) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06ld.png", headlessFrameCount);
    if (!SaveScreen((options.screenshotFolder + name).c_str())) quitRequested = 1;
  }
}

void ReportSave(StateAction, const char* fileName, bool ok) {
  if (ok) return;
  Log(LogChannel::State, LogLevel::Error, "vexa-headless: cannot save the state to '%s': %s\n", fileName,
      StateSaveFailure());
  captureFailed = true;
}

// A --load-state-at file that is missing or refused: the run goes on
// without it, and ends with status 2.
void ReportLoad(StateAction, const char* fileName, bool ok) {
  if (ok) {
    Log(LogChannel::State, LogLevel::Info, "Loading state from %s...OK\n", fileName);
    return;
  }
  Log(LogChannel::State, LogLevel::Error, "Loading state from %s...FAILED: %s\n", fileName, StateRefusal());
  captureFailed = true;
}

// Scripted buttons arrive as the events of a real device would: releases
// that fall due first, then new presses.
void DeliverPresses(long frame) {
  for (const ButtonPress& press : headlessOptions.presses)
    if (frame == press.frame + press.length)
      for (auto b = press.buttons.rbegin(); b != press.buttons.rend(); ++b) ButtonEvent(*b, false);
  for (const KeyPress& press : headlessOptions.keyPresses)
    if (frame == press.frame + press.length)
      for (MsxKeyPosition key : press.keys) SetHostKey(key, false);
  for (const ButtonPress& press : headlessOptions.presses)
    if (frame == press.frame)
      for (int button : press.buttons) ButtonEvent(button, true);
  for (const KeyPress& press : headlessOptions.keyPresses)
    if (frame == press.frame)
      for (MsxKeyPosition key : press.keys) SetHostKey(key, true);
  for (const MouseMotion& motion : headlessOptions.mouseMotions)
    if (frame == motion.frame) {
      MouseMove(static_cast<int32_t>(motion.dx), static_cast<int32_t>(motion.dy));
      MouseSetButtons(static_cast<uint8_t>(motion.buttons));
    }
}

void HeadlessPollInput() {
  // While the menu holds the machine the runner's frames go on, emulated time does not.
  const bool machineRan = !menuOpen;
  DeliverPresses(headlessFrameCount);
  if (machineRan) emulatedSeconds += (vdp.registers[9] & 0x02) ? 1.0 / 50 : 1.0 / 60;
  ++headlessFrameCount;
  SoundFlush();  // the capture holds every frame's sound, up to the run's last slice
  WavCaptureDrain();
  if ((headlessOptions.frames >= 0 && headlessFrameCount >= headlessOptions.frames) || stopSignalled) {
    quitRequested = 1;
    if (!headlessOptions.dumpFile.empty() && !WriteMachineDump(headlessOptions.dumpFile.c_str())) captureFailed = true;
  }
  for (const StateLoad& load : headlessOptions.stateLoads)
    if (load.frame == headlessFrameCount) RequestStateAction(StateAction::Load, load.fileName.c_str(), ReportLoad);
  // The run ends at this poll, whatever asked for it: the machine is saved
  // as it stands once the scanline handler has returned.
  if (quitRequested && !headlessOptions.saveStateFile.empty() && !stateSaved) {
    stateSaved = true;
    RequestStateAction(StateAction::Save, headlessOptions.saveStateFile.c_str(), ReportSave);
  }
}

// RGB 5:6:5, the screen format of the target device.
uint16_t MapRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

int OpenAudio(int, int*, AudioCallbackFunction) { return 0; }
void PauseAudio(int) {}
void NoLock() {}
void CloseAudio() {}

}  // namespace

const HostInterface headlessHost = {FrontEndOpen, FrontEndClose, HeadlessShowFrame, HeadlessPollInput,
                                    MapRgb,       OpenAudio,     PauseAudio,        NoLock,
                                    NoLock,       CloseAudio};

int HeadlessMain(int argc, char** argv) {
  argc = TakeHeadlessOptions(argc, argv);
  if (argc < 0) return 2;
  if (argc == 0) return 0;  // --help or --version
  // The machine's part of the command line is checked before any capture
  // file is made; ProgramMain reads it again.
  const int parsed = ParseCommandLine(argc, argv);
  if (parsed >= 0) return parsed;
  if (!CheckNamedFiles(argv[0])) return 2;
  CatchStopSignals();
  if (headlessOptions.bench && headlessOptions.frames < 0) headlessOptions.frames = 6000;
  SetHost(&headlessHost);
  captureFailed = false;
  stateSaved = false;
  const auto start = std::chrono::steady_clock::now();
  if (!headlessOptions.wavFile.empty() && !WavCaptureOpen(headlessOptions.wavFile.c_str())) return 2;
  int status = ProgramMain(argc, argv);
  if (!WavCaptureClose()) captureFailed = true;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!headlessOptions.screenshotFile.empty()) SaveScreen(headlessOptions.screenshotFile.c_str());
  if (captureFailed && status == 0) status = 2;
  if (headlessOptions.bench) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Log(LogChannel::Host, LogLevel::Report,
        "frames %ld, emulated seconds %.2f, wall seconds %.3f, real time x%.1f, peak memory %ld kB%s%s\n",
        headlessFrameCount, emulatedSeconds, seconds, seconds > 0 ? emulatedSeconds / seconds : 0.0, usage.ru_maxrss,
        benchProgram.empty() ? "" : ", program ", benchProgram.empty() ? "" : benchProgram.c_str());
  }
  return status;
}
