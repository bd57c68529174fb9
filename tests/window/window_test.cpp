// The real program in a real window: vexa under Xvfb with SDL's own X11
// driver opens its screen, boots the free BIOS and quits cleanly on SIGTERM,
// which SDL turns into a quit event.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run.h"

namespace {

TEST(Window, VexaOpensRunsAndQuitsUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string folder = CopyOfRunFolder("vexa-window");
  const std::string vexa = std::string(VEXA_BUILD_DIR) + "/vexa";
  // Wait for the machine to run, let it run a moment, then ask it to stop.
  const std::string script = "unset SDL_VIDEODRIVER\n"
                             "export SDL_AUDIODRIVER=dummy\n"
                             // Under LeakSanitizer: X11's own start-up blocks are not ours.
                             "printf 'leak:libX11.so\\n' >lsan.supp\n"
                             "export LSAN_OPTIONS=\"$LSAN_OPTIONS:suppressions=$PWD/lsan.supp\"\n"
                             "'" + vexa + "' >out.txt 2>&1 &\n"
                             "pid=$!\n"
                             "i=0\n"
                             "while [ $i -lt 100 ] && ! grep -q 'RUNNING ROM CODE' out.txt; do\n"
                             "  sleep 0.1; i=$((i+1))\n"
                             "done\n"
                             "sleep 1\n"
                             "kill -TERM $pid\n"
                             "(sleep 10; kill -KILL $pid) >/dev/null 2>&1 &\n"  // never leave it behind
                             "watchdog=$!\n"
                             "wait $pid\n"
                             "echo \"vexa exit status $?\"\n"
                             "kill $watchdog 2>/dev/null\n"
                             "cat out.txt\n";
  FILE* file = std::fopen((folder + "/window.sh").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(script.c_str(), file);
  std::fclose(file);
  const CommandResult run = RunCommand("timeout 60 xvfb-run -a -s '-screen 0 640x480x16' sh window.sh", folder);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("vexa exit status 0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("RUNNING ROM CODE...\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("EXITED at PC = "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Shutting down...\n"), std::string::npos) << run.output;
  std::filesystem::remove_all(folder);
}

}  // namespace
