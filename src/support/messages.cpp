#include "support/messages.h"

void Say(const char* text) {
  if (machineConfig.verbose) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
}
