// Vexa's command interpreter, for disks with no system of their own: it runs
// AUTOEXEC.BAT's lines, or else the disk's only .COM program, and otherwise
// prompts for commands: a program or batch file by name with its arguments,
// DIR, TYPE, CD, DEL, REN, COPY and the drive letters.
//
// It runs as a chain of steps, each a trap at KernelShell: a step does its
// work here and hands the console to the block's routines (print a text,
// read a line), which return to the next step; a program runs with the CP/M
// page 0 and comes back through 0000h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "media/disk.h"
#include "media/dos_files.h"
#include "media/dos_kernel.h"
#include "media/dos_kernel_internal.h"
#include "memory/memory.h"
#include "support/state_stream.h"

namespace {

constexpr uint16_t ShellLine = 0xEE00;  // line input: the most, the count, the text
constexpr uint16_t ShellText = 0xEE90;  // a text to print, zero-ended
constexpr unsigned ShellTextRoom = KernelBase - ShellText - 1;
constexpr uint16_t ShellStack = 0xEE00;
constexpr uint16_t ProgramStart = 0x0100;
constexpr uint16_t TpaTop = KernelEntry;
constexpr size_t OutputLimit = 0x10000;
constexpr size_t QueueLimit = 1024;

enum class Phase { Next, Reading, GotLine };

struct Shell {
  bool running = false;
  Phase phase = Phase::Next;
  std::deque<std::string> queue;
  std::string output;
  std::string path[DriveCount] = {"\\", "\\"};
} shell;

void Word(uint16_t address, unsigned value) {
  MemoryWrite(address, static_cast<uint8_t>(value));
  MemoryWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

void Push(Z80State& state, uint16_t value) {
  state.sp.word = static_cast<uint16_t>(state.sp.word - 2);
  Word(state.sp.word, value);
}

// Runs a block routine with the shell's stack; it returns to the next step.
void Hand(Z80State& state, uint16_t routine) {
  state.sp.word = ShellStack;
  Push(state, KernelShell);
  state.pc.word = routine;
}

void Say(const std::string& text) {
  if (shell.output.size() < OutputLimit) shell.output += text;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "B:NAME.EXT" into a drive and an 11-byte name; '*' fills with '?'. An
// empty name part gives all blanks (the caller decides what that means).
bool ParseName(const std::string& text, int& drive, uint8_t* name) {
  std::string t = Upper(text);
  drive = dosKernel.currentDrive;
  if (t.size() >= 2 && t[1] == ':') {
    if (t[0] < 'A' || t[0] >= 'A' + DriveCount) return false;
    drive = t[0] - 'A';
    t = t.substr(2);
  }
  std::memset(name, ' ', 11);
  size_t at = 0;
  for (int field = 0; field < 2; ++field) {
    const int start = field == 0 ? 0 : 8, length = field == 0 ? 8 : 3;
    for (int i = 0; at < t.size() && t[at] != '.'; ++at) {
      const char c = t[at];
      if (c == '*') {
        for (; i < length; ++i) name[start + i] = '?';
        continue;
      }
      if (i >= length) return false;
      if (static_cast<unsigned char>(c) <= ' ' || std::strchr("\"+,/:;<=>[\\]|", c)) return false;
      name[start + i++] = static_cast<uint8_t>(c);
    }
    if (at < t.size()) ++at;  // the dot
  }
  return true;
}

std::string ShownName(const uint8_t* name) {
  std::string base(reinterpret_cast<const char*>(name), 8), ext(reinterpret_cast<const char*>(name) + 8, 3);
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

bool HasWildcard(const uint8_t* name) { return std::memchr(name, '?', 11) != nullptr; }

bool ReadWholeFile(const FatVolume& volume, const DirSlot& slot, std::vector<uint8_t>& data, DosError& e) {
  if (!FatSizeFits(volume, EntrySize(slot.entry))) {
    e = DosError::BadFat;
    return false;
  }
  data.resize(EntrySize(slot.entry));
  uint32_t got = 0;
  e = FileRead(volume, EntryCluster(slot.entry), EntrySize(slot.entry), 0, data.data(),
               static_cast<uint32_t>(data.size()), got);
  data.resize(got);
  return e == DosError::None;
}

void SayError(DosError e) {
  std::string text = DosErrorName(e);
  if (!text.empty()) text[0] = static_cast<char>(text[0] - ('a' <= text[0] && text[0] <= 'z' ? 32 : 0));
  Say(text + "\r\n");
}

// The lines of AUTOEXEC.BAT, or the one .COM program, of drive A's root.
void QueueStartUp() {
  FatVolume volume;
  if (MountDrive(0, volume) != DosError::None) return;
  DirSlot slot;
  if (FindEntry(volume, 0, reinterpret_cast<const uint8_t*>("AUTOEXECBAT"), 0, 0, slot) == DosError::None) {
    shell.queue.push_back("AUTOEXEC");
    return;
  }
  const uint8_t* anyCom = reinterpret_cast<const uint8_t*>("????????COM");
  if (FindEntry(volume, 0, anyCom, 0, 0, slot) != DosError::None) return;
  DirSlot other;
  if (FindEntry(volume, 0, anyCom, slot.index + 1, 0, other) == DosError::None) return;
  shell.queue.push_back(ShownName(slot.entry));
}

// An FCB of page 0 from a command argument.
void DefaultFcb(uint16_t at, const std::string& argument) {
  uint8_t fcb[16] = {};
  std::memset(fcb + 1, ' ', 11);
  int drive;
  if (!argument.empty() && ParseName(argument, drive, fcb + 1))
    fcb[0] = static_cast<uint8_t>(argument.size() >= 2 && argument[1] == ':' ? drive + 1 : 0);
  WriteMemory(at, fcb, sizeof fcb);
}

bool Launch(Z80State& state, const FatVolume& volume, const DirSlot& slot, const std::string& arguments) {
  if (EntrySize(slot.entry) > TpaTop - ProgramStart) {
    Say("Program too big for memory\r\n");
    return false;
  }
  std::vector<uint8_t> program;
  DosError e;
  if (!ReadWholeFile(volume, slot, program, e)) {
    SayError(e);
    return false;
  }
  AllPagesRam();
  SetUpPageZero();
  WriteMemory(ProgramStart, program.data(), static_cast<unsigned>(program.size()));
  // The command tail at 0080h: its length, the text with its leading space.
  std::string tail = arguments.empty() ? std::string() : " " + arguments;
  if (tail.size() > 126) tail.resize(126);
  MemoryWrite(0x0080, static_cast<uint8_t>(tail.size()));
  WriteMemory(0x0081, reinterpret_cast<const uint8_t*>(tail.c_str()), static_cast<unsigned>(tail.size() + 1));
  std::string first, second;
  const std::string args = Trim(arguments);
  const size_t space = args.find(' ');
  first = args.substr(0, space);
  if (space != std::string::npos) second = Trim(args.substr(space)).substr(0, Trim(args.substr(space)).find(' '));
  DefaultFcb(0x005C, first);
  DefaultFcb(0x006C, second);
  dosKernel.dma = 0x0080;
  dosKernel.searching = false;
  state.sp.word = TpaTop;
  Push(state, 0x0000);
  state.pc.word = ProgramStart;
  state.interruptState |= Iff1Bit | Iff2Bit;
  return true;
}

void Directory(const std::string& argument) {
  int drive;
  uint8_t pattern[11];
  if (!ParseName(argument.empty() ? "*.*" : argument, drive, pattern)) return Say("Invalid file name\r\n");
  if (pattern[0] == ' ') std::memset(pattern, '?', 11);
  FatVolume volume;
  if (DosError e = MountDrive(drive, volume); e != DosError::None) return SayError(e);
  DirSlot slot;
  unsigned files = 0;
  char line[64];
  for (unsigned from = 0;; from = slot.index + 1) {
    const DosError e = FindEntry(volume, dosKernel.currentDir[drive], pattern, from, AttrDirectory, slot);
    if (e == DosError::FileNotFound) break;
    if (e != DosError::None) return SayError(e);
    const std::string base(reinterpret_cast<const char*>(slot.entry), 8);
    const std::string ext(reinterpret_cast<const char*>(slot.entry) + 8, 3);
    if (slot.entry[11] & AttrDirectory)
      std::snprintf(line, sizeof line, "%s %s   <dir>\r\n", base.c_str(), ext.c_str());
    else
      std::snprintf(line, sizeof line, "%s %s %7lu\r\n", base.c_str(), ext.c_str(),
                    static_cast<unsigned long>(EntrySize(slot.entry)));
    Say(line);
    ++files;
  }
  std::snprintf(line, sizeof line, "%u files, %lu bytes free\r\n", files,
                static_cast<unsigned long>(FatFreeClusters(volume)) * volume.sectorsPerCluster * DiskSectorSize);
  Say(line);
}

// Finds one file (no wildcard) of the current directory of its drive.
bool FindFile(const std::string& argument, int& drive, FatVolume& volume, DirSlot& slot) {
  uint8_t name[11];
  if (!ParseName(argument, drive, name) || name[0] == ' ' || HasWildcard(name)) {
    Say("Invalid file name\r\n");
    return false;
  }
  DosError e = MountDrive(drive, volume);
  if (e == DosError::None) e = FindEntry(volume, dosKernel.currentDir[drive], name, 0, 0, slot);
  if (e == DosError::FileNotFound) {
    Say("No file " + ShownName(name) + "\r\n");
    return false;
  }
  if (e != DosError::None) {
    SayError(e);
    return false;
  }
  return true;
}

void Type(const std::string& argument) {
  int drive;
  FatVolume volume;
  DirSlot slot;
  if (!FindFile(argument, drive, volume, slot)) return;
  std::vector<uint8_t> data;
  DosError e;
  if (!ReadWholeFile(volume, slot, data, e)) return SayError(e);
  std::string text;
  for (uint8_t c : data) {
    if (c == 0x1A) break;
    if (c != 0) text.push_back(static_cast<char>(c));
  }
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  Say(text);
}

void ChangeDirectory(const std::string& argument) {
  std::string t = Upper(argument);
  int drive = dosKernel.currentDrive;
  if (t.size() >= 2 && t[1] == ':') {
    drive = t[0] - 'A';
    t = t.substr(2);
  }
  if (drive < 0 || drive >= DriveCount) return Say("Invalid drive\r\n");
  if (t.empty()) return Say(std::string(1, static_cast<char>('A' + drive)) + ":" + shell.path[drive] + "\r\n");
  FatVolume volume;
  if (DosError e = MountDrive(drive, volume); e != DosError::None) return SayError(e);
  unsigned dir = dosKernel.currentDir[drive];
  const bool fromRoot = t[0] == '\\';
  if (fromRoot) dir = 0;
  std::string path = fromRoot ? std::string(1, '\\') : shell.path[drive];
  size_t at = 0;
  while (at < t.size()) {
    const size_t end = std::min(t.find('\\', at), t.size());
    const std::string part = t.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    uint8_t name[11];
    int ignored;
    if (part == "..") {
      std::memcpy(name, "..         ", 11);
    } else if (!ParseName(part, ignored, name) || HasWildcard(name)) {
      return Say("Invalid directory\r\n");
    }
    DirSlot slot;
    if (dir == 0 && part == "..") continue;
    const DosError e = FindEntry(volume, dir, name, 0, AttrDirectory | AttrHidden | AttrSystem, slot);
    if (e != DosError::None || !(slot.entry[11] & AttrDirectory)) return Say("No directory " + part + "\r\n");
    dir = EntryCluster(slot.entry);
    if (part == "..") {
      const size_t cut = path.find_last_of('\\', path.size() - 2);
      path = path.substr(0, cut + 1);
    } else {
      path += ShownName(name) + "\\";
    }
  }
  dosKernel.currentDir[drive] = dir;
  shell.path[drive] = path;
}

void Delete(const std::string& argument) {
  int drive;
  uint8_t pattern[11];
  if (!ParseName(argument, drive, pattern) || pattern[0] == ' ') return Say("Invalid file name\r\n");
  FatVolume volume;
  if (DosError e = MountDrive(drive, volume); e != DosError::None) return SayError(e);
  DirSlot slot;
  unsigned deleted = 0;
  DosError e = DosError::None;
  for (unsigned from = 0;; from = slot.index + 1) {
    e = FindEntry(volume, dosKernel.currentDir[drive], pattern, from, 0, slot);
    if (e != DosError::None) break;
    if ((e = DeleteEntry(volume, slot)) != DosError::None) break;
    ++deleted;
  }
  const DosError finished = FinishDrive(drive, volume);
  if (e == DosError::FileNotFound) e = deleted ? finished : DosError::FileNotFound;
  if (e != DosError::None) SayError(e);
}

void Rename(const std::string& from, const std::string& to) {
  int drive, ignored;
  uint8_t pattern[11], target[11];
  if (!ParseName(from, drive, pattern) || !ParseName(to, ignored, target) || pattern[0] == ' ' || target[0] == ' ')
    return Say("Invalid file name\r\n");
  FatVolume volume;
  if (DosError e = MountDrive(drive, volume); e != DosError::None) return SayError(e);
  const unsigned dir = dosKernel.currentDir[drive];
  DirSlot slot, other;
  DosError e = DosError::None;
  unsigned renamed = 0;
  for (unsigned start = 0;; start = slot.index + 1) {
    e = FindEntry(volume, dir, pattern, start, 0, slot);
    if (e != DosError::None) break;
    uint8_t name[11];
    RenamedName(slot.entry, target, name);
    if (!ValidName(name)) {
      e = DosError::InvalidFilename;
      break;
    }
    if (FindEntry(volume, dir, name, 0, AttrDirectory | AttrHidden | AttrSystem, other) == DosError::None) {
      e = DosError::Duplicate;
      break;
    }
    std::memcpy(slot.entry, name, 11);
    if ((e = DirWriteSlot(volume, slot)) != DosError::None) break;
    ++renamed;
  }
  const DosError finished = FinishDrive(drive, volume);
  if (e == DosError::FileNotFound) e = renamed ? finished : DosError::FileNotFound;
  if (e != DosError::None) SayError(e);
}

// Writes data as `name` in the drive's current directory (replacing a file).
DosError WriteFileTo(FatVolume& volume, int drive, const uint8_t* name, const std::vector<uint8_t>& data) {
  const unsigned dir = dosKernel.currentDir[drive];
  DirSlot slot;
  DosError e = FindEntry(volume, dir, name, 0, AttrDirectory | AttrHidden | AttrSystem, slot);
  if (e == DosError::None) {
    if (slot.entry[11] & (AttrDirectory | AttrReadOnly)) return DosError::AccessViolation;
    if ((e = FreeChain(volume, EntryCluster(slot.entry))) != DosError::None) return e;
    SetEntryCluster(slot.entry, 0);
    SetEntrySize(slot.entry, 0);
  } else if (e == DosError::FileNotFound) {
    if ((e = CreateEntry(volume, dir, name, AttrArchive, slot)) != DosError::None) return e;
  } else {
    return e;
  }
  unsigned first = 0;
  uint32_t size = 0;
  if (!data.empty() &&
      (e = FileWrite(volume, first, size, 0, data.data(), static_cast<uint32_t>(data.size()))) != DosError::None)
    return e;
  return UpdateEntry(volume, slot, first, size);
}

void Copy(const std::string& from, const std::string& to) {
  int sourceDrive, targetDrive;
  uint8_t pattern[11], target[11];
  if (!ParseName(from, sourceDrive, pattern) || pattern[0] == ' ') return Say("Invalid file name\r\n");
  if (!ParseName(to, targetDrive, target)) return Say("Invalid file name\r\n");
  if (target[0] == ' ') std::memset(target, '?', 11);
  FatVolume sourceVolume, targetVolume;
  if (DosError e = MountDrive(sourceDrive, sourceVolume); e != DosError::None) return SayError(e);
  const bool same = sourceDrive == targetDrive;
  if (!same)
    if (DosError e = MountDrive(targetDrive, targetVolume); e != DosError::None) return SayError(e);
  FatVolume& out = same ? sourceVolume : targetVolume;
  DirSlot slot;
  unsigned copied = 0;
  DosError e = DosError::None;
  for (unsigned start = 0;; start = slot.index + 1) {
    e = FindEntry(sourceVolume, dosKernel.currentDir[sourceDrive], pattern, start, 0, slot);
    if (e != DosError::None) break;
    uint8_t name[11];
    RenamedName(slot.entry, target, name);
    if (!ValidName(name)) {
      e = DosError::InvalidFilename;
      break;
    }
    if (same && dosKernel.currentDir[sourceDrive] == dosKernel.currentDir[targetDrive] &&
        std::memcmp(name, slot.entry, 11) == 0) {
      Say("A file cannot be copied onto itself\r\n");
      e = DosError::None;
      break;
    }
    std::vector<uint8_t> data;
    if (!ReadWholeFile(sourceVolume, slot, data, e)) break;
    if ((e = WriteFileTo(out, targetDrive, name, data)) != DosError::None) break;
    ++copied;
  }
  const DosError finished = FinishDrive(targetDrive, out);
  if (e == DosError::FileNotFound) e = copied ? finished : DosError::FileNotFound;
  if (e != DosError::None) return SayError(e);
  char line[40];
  std::snprintf(line, sizeof line, "%u files copied\r\n", copied);
  Say(line);
}

// A program or batch file by name: NAME runs NAME.COM, else NAME.BAT.
bool RunByName(Z80State& state, const std::string& word, const std::string& arguments) {
  int drive;
  uint8_t name[11];
  if (!ParseName(word, drive, name) || name[0] == ' ' || HasWildcard(name)) {
    Say("No command or program " + word + "\r\n");
    return false;
  }
  FatVolume volume;
  if (DosError e = MountDrive(drive, volume); e != DosError::None) {
    SayError(e);
    return false;
  }
  const bool extension = std::memcmp(name + 8, "   ", 3) != 0;
  for (const char* ext : {"COM", "BAT"}) {
    if (!extension) std::memcpy(name + 8, ext, 3);
    if (std::memcmp(name + 8, "COM", 3) != 0 && std::memcmp(name + 8, "BAT", 3) != 0) break;
    DirSlot slot;
    if (FindEntry(volume, dosKernel.currentDir[drive], name, 0, 0, slot) != DosError::None) {
      if (extension) break;
      continue;
    }
    if (std::memcmp(name + 8, "COM", 3) == 0) return Launch(state, volume, slot, arguments);
    std::vector<uint8_t> data;
    DosError e;
    if (!ReadWholeFile(volume, slot, data, e)) {
      SayError(e);
      return false;
    }
    // The batch file's lines go before whatever was still waiting.
    std::vector<std::string> lines;
    std::string current;
    for (uint8_t c : data) {
      if (c == 0x1A) break;
      if (c == '\n' || c == '\r') {
        if (!Trim(current).empty()) lines.push_back(Trim(current));
        current.clear();
      } else {
        current.push_back(static_cast<char>(c));
      }
    }
    if (!Trim(current).empty()) lines.push_back(Trim(current));
    // A batch file that runs itself would grow the queue without end: every
    // waiting line is dropped.
    if (shell.queue.size() + lines.size() > QueueLimit) {
      Say("Too many batch lines waiting: " + word + " and the rest not run\r\n");
      shell.queue.clear();
      return false;
    }
    shell.queue.insert(shell.queue.begin(), lines.begin(), lines.end());
    return false;
  }
  Say("No command or program " + word + "\r\n");
  return false;
}

// One command line; true when a program now runs.
bool Execute(Z80State& state, const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty()) return false;
  const size_t space = text.find(' ');
  const std::string word = Upper(text.substr(0, space));
  const std::string arguments = space == std::string::npos ? std::string() : Trim(text.substr(space));
  const size_t second = arguments.find(' ');
  const std::string first = arguments.substr(0, second);
  const std::string rest = second == std::string::npos ? std::string() : Trim(arguments.substr(second));
  if (word.size() == 2 && word[1] == ':') {
    const int drive = word[0] - 'A';
    if (drive < 0 || drive >= DriveCount || !DiskPresent(drive)) {
      Say("Invalid drive\r\n");
    } else {
      dosKernel.currentDrive = static_cast<uint8_t>(drive);
    }
    return false;
  }
  if (word == "DIR") return Directory(first), false;
  if (word == "TYPE") return Type(first), false;
  if (word == "CD" || word == "CHDIR") return ChangeDirectory(first), false;
  if (word == "DEL" || word == "ERASE") return Delete(first), false;
  if (word == "REN" || word == "RENAME") return Rename(first, rest), false;
  if (word == "COPY") return Copy(first, rest), false;
  return RunByName(state, word, arguments);
}

}  // namespace

bool ShellRunning() { return shell.running; }

void ShellReset() { shell = Shell{}; }

bool ShellWanted() {
  FatVolume volume;
  if (MountDrive(0, volume) != DosError::None) return false;
  DirSlot slot;
  return FindEntry(volume, 0, reinterpret_cast<const uint8_t*>("AUTOEXECBAT"), 0, 0, slot) == DosError::None ||
         FindEntry(volume, 0, reinterpret_cast<const uint8_t*>("????????COM"), 0, 0, slot) == DosError::None;
}

void ShellStart(Z80State& state) {
  shell = Shell{};
  shell.running = true;
  dosKernel.currentDrive = 0;
  dosKernel.currentDir[0] = dosKernel.currentDir[1] = 0;
  dosKernel.dma = 0x0080;
  Dos2Reset();
  AllPagesRam();
  SetUpPageZero();
  MapperInstall();
  QueueStartUp();
  Hand(state, KernelInitxt);
}

void ShellProgramEnded(Z80State& state) {
  Dos2ProgramEnded();
  AllPagesRam();
  SetUpPageZero();
  dosKernel.dma = 0x0080;
  shell.phase = Phase::Next;
  state.sp.word = ShellStack;
  state.pc.word = KernelShell;
}

void ShellStep(Z80State& state) {
  if (!shell.running) return;
  if (!shell.output.empty()) {
    const size_t count = std::min<size_t>(shell.output.size(), ShellTextRoom);
    WriteMemory(ShellText, reinterpret_cast<const uint8_t*>(shell.output.data()), static_cast<unsigned>(count));
    MemoryWrite(static_cast<uint16_t>(ShellText + count), 0);
    shell.output.erase(0, count);
    state.de.word = ShellText;
    return Hand(state, KernelPuts);
  }
  switch (shell.phase) {
    case Phase::Next:
      if (shell.queue.empty()) {
        Say(std::string(1, static_cast<char>('A' + dosKernel.currentDrive)) + ">");
        shell.phase = Phase::Reading;
        return ShellStep(state);
      }
      {
        const std::string line = shell.queue.front();
        shell.queue.pop_front();
        if (Execute(state, line)) return;
      }
      state.sp.word = ShellStack;
      state.pc.word = KernelShell;
      return;
    case Phase::Reading:
      MemoryWrite(ShellLine, 127);
      MemoryWrite(ShellLine + 1, 0);
      state.de.word = ShellLine;
      shell.phase = Phase::GotLine;
      return Hand(state, KernelLine);
    case Phase::GotLine: {
      const unsigned count = std::min<unsigned>(MemoryRead(ShellLine + 1), 127);
      std::string line;
      for (unsigned i = 0; i < count; ++i) line.push_back(static_cast<char>(MemoryRead(ShellLine + 2 + i)));
      Say("\n");
      shell.queue.push_back(line);
      shell.phase = Phase::Next;
      return ShellStep(state);
    }
  }
}

namespace {
Shell stagedShell;
}  // namespace

void SaveShellState(StateWriter& out) {
  out.PutBool(shell.running);
  out.Put32(static_cast<uint32_t>(shell.phase));
  out.Put32(static_cast<uint32_t>(shell.queue.size()));
  for (const std::string& line : shell.queue) PutStateString(out, line);
  out.Put32(static_cast<uint32_t>(shell.output.size()));
  out.PutBytes(shell.output.data(), shell.output.size());
  for (const std::string& path : shell.path) PutStateString(out, path);
}

bool ReadShellState(StateReader& in) {
  stagedShell = Shell{};
  stagedShell.running = in.GetBool();
  stagedShell.phase = static_cast<Phase>(in.GetInRange(0, 2, "interpreter step"));
  const unsigned lines = in.GetInRange(0, QueueLimit + 4096, "interpreter lines");
  for (unsigned i = 0; i < lines && in.Ok(); ++i) {
    std::string line;
    if (!GetStateString(in, line, 4096)) return false;
    stagedShell.queue.push_back(line);
  }
  const unsigned output = in.GetInRange(0, OutputLimit * 2, "interpreter output");
  if (!in.Ok() || in.Left() < output) return false;
  stagedShell.output.resize(output);
  in.GetBytes(stagedShell.output.data(), output);
  for (std::string& path : stagedShell.path)
    if (!GetStateString(in, path, 256) || path.empty()) return false;
  return in.Ok();
}

void ApplyShellState() { shell = stagedShell; }
