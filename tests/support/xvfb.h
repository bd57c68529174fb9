// A private X server for tests that open the real window. Xvfb picks a free
// display itself and names it once it accepts connections (-displayfd), so
// that tests running side by side never share or race for a display.
//
// SDL 1.2 on Xvfb now and then fails to open a display that plain Xlib
// connects to ("Couldn't open X11 display", about one start in ten on a
// loaded machine); RunRetryingDisplayFailure starts the program again when
// it reports exactly that.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/run.h"

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { Stop(); }

  // Starts Xvfb with one screen ("WIDTHxHEIGHTxDEPTH"); with a folder, the
  // screen's picture is kept there as the XWD file Xvfb_screen0 (-fbdir).
  // False with the reason in `error` when it does not come up in 20 s.
  bool Start(const std::string& screen, const std::string& pictureFolder, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) return error = "no pipe", false;
    pid = fork();
    if (pid < 0) return error = "cannot fork", false;
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
      }
      if (pictureFolder.empty())
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      else
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-fbdir",
               pictureFolder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    while (poll(&ready, 1, 20000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return error = "Xvfb did not name a display within 20 s (is it installed?)", false;
    }
    display = ":" + number;
    return true;
  }

  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  // ":N", the value for DISPLAY.
  const std::string& Display() const { return display; }

 private:
  pid_t pid = -1;
  std::string display;
};

// Runs a command line with DISPLAY set to the server's display, up to five
// times while its output reports SDL's spurious "Couldn't open X11 display".
inline CommandResult RunRetryingDisplayFailure(const XvfbServer& server, const std::string& commandLine,
                                               const std::string& folder) {
  CommandResult run;
  for (int attempt = 0; attempt < 5; ++attempt) {
    run = RunCommand("DISPLAY=" + server.Display() + " " + commandLine, folder);
    if (run.output.find("Couldn't open X11 display") == std::string::npos) break;
    usleep(300000);
  }
  return run;
}
