#include "machine/screenshot.h"

#include <unistd.h>

#include <cstdio>

std::string NextScreenshotName(const char* stateFileName) {
  std::string stem = stateFileName && *stateFileName ? stateFileName : "VEXA";
  // Only a dot in the file's own name starts its extension.
  const size_t slash = stem.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > nameStart) stem.erase(dot);
  for (int number = 1; number <= 9999; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%04d.png", number);
    const std::string name = stem + suffix;
    if (access(name.c_str(), F_OK) != 0) return name;
  }
  return {};
}
