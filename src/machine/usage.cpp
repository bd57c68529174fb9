#include "machine/usage.h"

#include <cstring>

const char VexaVersion[] = "0.1";

namespace {

constexpr const char MachineOptions[] =
    "Machine options:\n"
    "  -msx1, -msx2, -msx2+   machine model (default MSX2+)\n"
    "  -ram N                 main RAM in 16 KB segments (default 16)\n"
    "  -vram N                VRAM in 16 KB pages (default 8)\n"
    "  -rom N                 mapper type of the cartridges (0-6; 7 or more: guess);\n"
    "                         a second -rom sets cartridge B's\n"
    "  -diska FILE, -diskb FILE  disk image for drive A / B; repeat to cycle through\n"
    "  -tape FILE             cassette image (must be writable)\n"
    "  -state FILE            state file to resume from and save to\n"
    "                         (default: cartridge A's name with .sta)\n"
    "  -auto, -noauto         automatic release of SPACE on / off\n"
    "  -msxmusic              mix in MSX-MUSIC (OPLL)\n"
    "  -msxaudio              mix in MSX-AUDIO and answer its ports\n"
    "  -stereo                stereo mixing\n"
    "  -buffer N              audio buffer in samples (default 512)\n"
    "  -filter N              display filter mode 0-5\n"
    "  -scale N               window scale 1-4 (default: the largest that fits)\n"
    "  -fullscreen            start in full screen\n"
    "  -joystick gp2x|pad     force the handheld's or a desktop gamepad's button table\n"
    "  -h, --help             this text\n"
    "  --version              the version\n";

constexpr const char Controls[] =
    "Desktop keyboard:\n"
    "  the MSX keys by position: letters, digits, punctuation, F1-F5, cursor keys,\n"
    "  left Alt = GRAPH, right Alt (AltGr) = CODE (the others: see the README)\n"
    "  F6 pause/resume   F7 save state   F8 load state   Shift+F7/F8 state slot\n"
    "  F9 / Shift+F9 next disk in drive A / B   F10 quit   Shift+F10 reset\n"
    "  F11 full screen on/off   F12 screenshot\n"
    "Handheld (GP2X):\n"
    "  stick = joystick A   B / A = triggers A / B   R+B / R+A = keys 0 / 1\n"
    "  R+START reset   R+SELECT quit   R+VOL- / R+VOL+ next disk in drive A / B\n"
    "  R+L save state   R+X load state   R+Y next state slot\n"
    "  SELECT = on-screen keyboard\n"
    "Desktop gamepad:\n"
    "  first stick or hat = joystick A   button 0 / 1 = triggers A / B\n"
    "  button 2 = on-screen keyboard\n"
    "On-screen keyboard (SELECT or gamepad button 2 opens and closes it):\n"
    "  stick moves the highlight; B (gamepad button 0) holds the key down;\n"
    "  A (gamepad button 1) toggles SHIFT; SHIFT, CTRL, GRAPH and CODE stay down\n"
    "  until the next key is typed. The machine keeps running.\n";

}  // namespace

const char* ProgramName(const char* program) {
  const char* slash = std::strrchr(program, '/');
  return slash ? slash + 1 : program;
}

void PrintUsage(FILE* stream, const char* program, const char* extraOptions) {
  std::fprintf(stream, "Usage: %s [options] [cartridge A] [cartridge B]\n\n", ProgramName(program));
  std::fputs(
      "Runs an MSX, MSX2 or MSX2+ with the system ROMs of the current folder\n"
      "(msx.rom, msx2.rom + msx2ext.rom, msx2p.rom + msx2pext.rom; `make run`\n"
      "provides the free C-BIOS ones in build/run). Cartridges default to CARTA.ROM\n"
      "and CARTB.ROM, disks to DRIVEA.DSK and DRIVEB.DSK, the tape to DEFAULT.CAS;\n"
      "missing defaults are skipped.\n\n",
      stream);
  std::fputs(MachineOptions, stream);
  if (extraOptions) std::fputs(extraOptions, stream);
  std::fputc('\n', stream);
  std::fputs(Controls, stream);
  std::fputs(
      "\nExit status: 0 after a normal run, 1 when a system ROM or the screen cannot be\n"
      "opened, 2 for a bad command line or a named file that cannot be opened.\n",
      stream);
}

void PrintVersion(const char* program) { std::printf("%s %s\n", ProgramName(program), VexaVersion); }
