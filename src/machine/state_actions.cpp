#include "machine/state_actions.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cartridge/cartridge.h"
#include "machine/state_file.h"
#include "machine/user_input.h"
#include "support/log.h"
#include "support/machine_config.h"
#include "support/png_file.h"
#include "video/renderer.h"
#include "video/vdp.h"

int stateSlot;
int stateRequestCount;

namespace {

struct Request {
  StateAction action;
  std::string fileName;
  StateActionDone done;
};
// Every request waits here, however many one poll makes (a script may load
// several files at one frame and save after them), and is carried out in
// the order asked.
std::vector<Request> requests;

void CarryOut(Request& request, uint16_t& sliceRequest) {
  const char* name = request.fileName.c_str();
  bool ok;
  if (request.action == StateAction::Save) {
    ok = SaveState(name);
    // A saved state and the cartridges' SRAM files go together: a later
    // resume of the state finds the SRAM it had.
    SaveCartridgeSram();
  } else {
    ok = LoadStateBetweenSlices(name);
    // The loaded machine decides whether an interrupt is taken now; a quit
    // asked for in the same poll still ends the run.
    if (ok && sliceRequest != RequestQuit) sliceRequest = vdp.interruptSources ? RequestMaskable : RequestNone;
  }
  if (request.done) request.done(request.action, name, ok);
  if (ok && request.action == StateAction::Load) ReportStateLoadNotes(name);
}

// The end of a reason, for the screen: "cannot create it: Permission
// denied" gives "Permission denied", "made with other memory sizes (16 RAM
// ...)" gives "made with other memory sizes".
std::string ShortReason(const char* reason) {
  std::string text(reason);
  const size_t colon = text.rfind(": ");
  if (colon != std::string::npos) text.erase(0, colon + 2);
  const size_t bracket = text.find(" (");
  if (bracket != std::string::npos) text.erase(bracket);
  return text;
}

// The on-screen message after a button's request, framed by line ends as
// the disk message is; a failure also goes to standard error with its
// whole reason, and its short form is a second line on the screen.
void ShowOutcome(StateAction action, const char* fileName, bool ok) {
  char text[200];
  if (action == StateAction::Save) {
    if (ok) {
      SaveStateThumbnail(fileName);
      std::snprintf(text, sizeof text, "\n State saved (slot %d) \n\n", stateSlot);
    } else {
      Log(LogChannel::State, LogLevel::Error, "Cannot save the state to '%s': %s\n", fileName, StateSaveFailure());
      std::snprintf(text, sizeof text, "\n State NOT saved (slot %d) \n %s \n\n", stateSlot,
                    ShortReason(StateSaveFailure()).c_str());
    }
  } else if (ok) {
    std::snprintf(text, sizeof text, "\n State loaded (slot %d) \n\n", stateSlot);
  } else if (access(fileName, F_OK) != 0 && errno == ENOENT) {
    Log(LogChannel::State, LogLevel::Info, "State slot %d is empty: there is no %s\n", stateSlot, fileName);
    std::snprintf(text, sizeof text, "\n State slot %d is empty \n\n", stateSlot);
  } else {
    Log(LogChannel::State, LogLevel::Error, "Loading state from %s...FAILED: %s\n", fileName, StateRefusal());
    std::snprintf(text, sizeof text, "\n State NOT loaded (slot %d) \n %s \n\n", stateSlot,
                  ShortReason(StateRefusal()).c_str());
  }
  SetMessage(text);
}

void RequestForSlot(StateAction action) {
  char name[1024];
  StateSlotFileName(stateSlot, name, sizeof name);
  RequestStateAction(action, name, ShowOutcome);
}

}  // namespace

void RequestStateAction(StateAction action, const char* fileName, StateActionDone done) {
  requests.push_back({action, fileName ? fileName : "", done});
  stateRequestCount = static_cast<int>(requests.size());
}

void ForgetStateActions() {
  requests.clear();
  stateRequestCount = 0;
}

uint16_t CarryOutStateRequests(uint16_t request) {
  // Carried out in the order asked. The batch is taken out first: a request
  // made by a done callback waits for the next slice end, and cannot move
  // the request whose callback is running.
  std::vector<Request> batch;
  batch.swap(requests);
  stateRequestCount = 0;
  for (Request& r : batch) CarryOut(r, request);
  // Keep the queue's storage for the next requests.
  if (requests.empty()) {
    batch.clear();
    requests.swap(batch);
  }
  return request;
}

void StateSlotFileName(int slot, char* name, int size) {
  const char* base = machineConfig.stateFileName ? machineConfig.stateFileName : "Vexa.sta";
  if (slot <= 0) {
    std::snprintf(name, static_cast<size_t>(size), "%s", base);
    return;
  }
  const char* slash = std::strrchr(base, '/');
  const char* dot = std::strrchr(slash ? slash + 1 : base, '.');
  const int stem = dot ? static_cast<int>(dot - base) : static_cast<int>(std::strlen(base));
  std::snprintf(name, static_cast<size_t>(size), "%.*s%d%s", stem, base, slot, dot ? dot : "");
}

std::string StateThumbnailName(const char* stateFileName) { return std::string(stateFileName) + ".png"; }

bool SaveStateThumbnail(const char* stateFileName) {
  if (!frameBuffer || screenWidth != 320 || screenHeight != 240) return false;
  // Every second pixel of every second row.
  static uint16_t half[160 * 120];
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) half[y * 160 + x] = frameBuffer[(2 * y) * 320 + 2 * x];
  return WritePng565(StateThumbnailName(stateFileName).c_str(), half, 160, 120, nullptr);
}

void SaveStateToSlot() { RequestForSlot(StateAction::Save); }
void LoadStateFromSlot() { RequestForSlot(StateAction::Load); }

void ChangeStateSlot(int step) {
  stateSlot = ((stateSlot + step) % StateSlotCount + StateSlotCount) % StateSlotCount;
  char text[64];
  std::snprintf(text, sizeof text, "\n State slot %d \n\n", stateSlot);
  SetMessage(text);
}
