#include "machine/usage.h"

#include <cstring>
#include <string>

#include "machine/config.h"
#include "support/log.h"

const char VexaVersion[] = "0.1";

namespace {

constexpr const char Controls[] =
    "Desktop keyboard:\n"
    "  the MSX keys by position: letters, digits, punctuation, F1-F5, cursor keys,\n"
    "  left Alt = GRAPH, right Alt (AltGr) = CODE (the others: see the README)\n"
    "  F6 pause/resume   F7 save state   F8 load state   Shift+F7/F8 state slot\n"
    "  F9 / Shift+F9 next disk in drive A / B   F10 quit   Shift+F10 reset\n"
    "  F11 full screen on/off   F12 screenshot   Menu key: the menu\n"
    "  Scroll Lock (held) fast-forward   Ctrl+F11 / Ctrl+F12 volume down / up\n"
    "  with -mouse: a click in the window takes the host mouse, Ctrl+F9 lets it go\n"
    "Handheld (GP2X):\n"
    "  stick = joystick A   B / A = triggers A / B   R+B / R+A = keys 0 / 1\n"
    "  R+START reset   R+SELECT quit   R+VOL- / R+VOL+ next disk in drive A / B\n"
    "  R+L save state   R+X load state   R+Y next state slot\n"
    "  SELECT = on-screen keyboard   START = the menu   VOL- / VOL+ = volume\n"
    "  L (held) fast-forward\n"
    "Desktop gamepad:\n"
    "  first stick or hat = joystick A   button 0 / 1 = triggers A / B\n"
    "  button 2 = on-screen keyboard   button 7 = the menu\n"
    "Menu (START, gamepad button 7, the Menu key): the machine waits while it is open.\n"
    "  stick or cursor keys move; B, button 0 or Return picks; A, button 1, Escape or\n"
    "  Backspace goes back; L / R or Page Up / Page Down turn pages; a letter key\n"
    "  (Y on the handheld) jumps to the next name with that letter.\n"
    "On-screen keyboard (SELECT or gamepad button 2 opens and closes it):\n"
    "  stick moves the highlight; B (gamepad button 0) holds the key down;\n"
    "  A (gamepad button 1) toggles SHIFT; SHIFT, CTRL, GRAPH and CODE stay down\n"
    "  until the next key is typed. The machine keeps running.\n";

}  // namespace

const char* ProgramName(const char* program) {
  const char* slash = std::strrchr(program, '/');
  return slash ? slash + 1 : program;
}

void PrintOptionHelp(const char* name, const char* help) {
  // The text starts in column 25, or two spaces after a longer name.
  constexpr size_t NameWidth = 23;
  std::string line = std::string("  ") + name;
  line.append(std::strlen(name) < NameWidth ? NameWidth - std::strlen(name) : 2, ' ');
  for (const char* p = help; *p; ++p) {
    line += *p;
    if (*p == '\n' && p[1]) line.append(2 + NameWidth, ' ');
  }
  line += '\n';
  Log(LogChannel::Program, LogLevel::Info, "%s", line.c_str());
}

void PrintUsage(const char* program, void (*printExtraOptions)()) {
  Log(LogChannel::Program, LogLevel::Info, "Usage: %s [options] [cartridge A] [cartridge B]\n\n", ProgramName(program));
  Log(LogChannel::Program, LogLevel::Info, "%s",
      "Runs an MSX, MSX2 or MSX2+ with the system ROMs of the current folder\n"
      "(msx.rom, msx2.rom + msx2ext.rom, msx2p.rom + msx2pext.rom; `make run`\n"
      "provides the free C-BIOS ones in build/run). Cartridges default to CARTA.ROM\n"
      "and CARTB.ROM, disks to DRIVEA.DSK and DRIVEB.DSK, the tape to DEFAULT.CAS;\n"
      "missing defaults are skipped. Images may be packed in .gz or .zip. With\n"
      "nothing to run, vexa opens its file browser on the current folder.\n\n");
  Log(LogChannel::Program, LogLevel::Info, "Machine options:\n");
  PrintMachineOptions();
  if (printExtraOptions) printExtraOptions();
  Log(LogChannel::Program, LogLevel::Info, "\n");
  // Line by line: the logger takes messages of up to a line or so.
  for (const char* line = Controls; *line;) {
    const char* end = std::strchr(line, '\n');
    const int length = static_cast<int>(end ? end + 1 - line : std::strlen(line));
    Log(LogChannel::Program, LogLevel::Info, "%.*s", length, line);
    line += length;
  }
  Log(LogChannel::Program, LogLevel::Info, "%s",
      "\nExit status: 0 after a normal run, 1 when a system ROM or the screen cannot be\n"
      "opened, 2 for a bad command line or a named file that cannot be opened or\n"
      "used, 3 when CMOS.ROM or GMASTER2.RAM could not be written at shut-down.\n");
}

void PrintVersion(const char* program) {
  Log(LogChannel::Program, LogLevel::Info, "%s %s\n", ProgramName(program), VexaVersion);
}
