// The MSX-DOS 2 function calls: paths with sub-directories, file info
// blocks (find first/next), file handles, the current directory, the
// environment, disk parameters and errors. A handle keeps where its entry
// is; every write brings that entry up to date.
#include <cstring>
#include <string>
#include <vector>

#include "media/disk.h"
#include "media/dos_files.h"
#include "media/dos_kernel.h"
#include "media/dos_kernel_internal.h"
#include "memory/memory.h"
#include "support/state_stream.h"

namespace {

constexpr unsigned HandleCount = 16;
constexpr unsigned FibSize = 64;
constexpr uint8_t SearchAll = AttrHidden | AttrSystem | AttrDirectory;

enum class Device : uint8_t { None, File, Console, Null };

struct Handle {
  Device device = Device::None;
  int drive = 0;
  DirSlot slot;
  uint32_t pointer = 0;
  uint8_t mode = 0;  // bit 0: no writes, bit 1: no reads
};

struct Dos2State {
  Dos2State() {
    for (int i = 0; i < 3; ++i) handles[i].device = Device::Console;
    handles[3].device = Device::Null;  // AUX
    handles[4].device = Device::Null;  // PRN
  }
  Handle handles[HandleCount];
  uint8_t lastError = 0;
  bool diskCheck = true;  // 6Eh's setting (the kernel mounts the disk afresh on every call either way)
  std::string wholePath;  // the last entry found (5Eh)
  // 60h: per process forked, which handles were open at the fork.
  std::vector<uint16_t> forks;
  // 63h, 64h: the program's abort routine (called as it ends) and its disk
  // error routine (kept, not called: every disk error comes back to the
  // caller as the function's error).
  uint16_t abortRoutine = 0, errorRoutine = 0;
  std::vector<std::pair<std::string, std::string>> environment{{"PATH", ";"}, {"TEMP", "A:\\"}};
};
Dos2State dos2;

uint8_t transfer[0x10000];

void Fail(Z80State& state, uint8_t function, DosError e) {
  dos2.lastError = static_cast<uint8_t>(e);
  if (e != DosError::None) NoteFailure(function, e);
  state.af.high = static_cast<uint8_t>(e);
}

std::string ReadString(uint16_t at, unsigned limit = 128) {
  std::string text;
  for (unsigned i = 0; i < limit; ++i) {
    const char c = static_cast<char>(MemoryRead(static_cast<uint16_t>(at + i)));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void WriteString(uint16_t at, const std::string& text, unsigned room) {
  const unsigned count = static_cast<unsigned>(text.size() < room ? text.size() : room - 1);
  WriteMemory(at, reinterpret_cast<const uint8_t*>(text.data()), count);
  MemoryWrite(static_cast<uint16_t>(at + count), 0);
}

// One path item into an 11-byte name; '*' fills with '?'.
bool ItemName(const std::string& item, uint8_t* name) {
  std::memset(name, ' ', 11);
  if (item == "." || item == "..") {
    std::memcpy(name, item.c_str(), item.size());
    return true;
  }
  size_t at = 0;
  for (int field = 0; field < 2; ++field) {
    const int start = field ? 8 : 0, length = field ? 3 : 8;
    for (int i = 0; at < item.size() && item[at] != '.'; ++at) {
      uint8_t c = static_cast<uint8_t>(item[at]);
      if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
      if (c == '*') {
        for (; i < length; ++i) name[start + i] = '?';
        continue;
      }
      if (c <= ' ' || std::strchr("\"+,/:;<=>[\\]|", c)) return false;
      if (i < length) name[start + i++] = c;  // longer parts are cut, as DOS does
    }
    if (at < item.size()) ++at;
  }
  return name[0] != ' ';
}

// A path: its drive, the directory it names up to its last item, and that
// last item (empty for a path that ends in a separator).
struct Path {
  int drive = 0;
  FatVolume volume;
  unsigned dir = 0;
  bool hasName = false;
  uint8_t name[11];
};

DosError ResolvePath(const std::string& text, Path& path) {
  std::string t = text;
  path.drive = dosKernel.currentDrive;
  if (t.size() >= 2 && t[1] == ':') {
    const char letter = static_cast<char>(t[0] & ~0x20);
    if (letter < 'A' || letter >= 'A' + DriveCount) return DosError::InvalidDrive;
    path.drive = letter - 'A';
    t = t.substr(2);
  }
  if (t.size() > 63) return DosError::PathTooLong;
  if (DosError e = MountDrive(path.drive, path.volume); e != DosError::None) return e;
  path.dir = dosKernel.currentDir[path.drive];
  size_t at = 0;
  if (!t.empty() && (t[0] == '\\' || t[0] == '/')) {
    path.dir = 0;
    at = 1;
  }
  std::vector<std::string> items;
  while (at <= t.size()) {
    size_t end = t.find_first_of("\\/", at);
    if (end == std::string::npos) end = t.size();
    items.push_back(t.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const bool last = i + 1 == items.size();
    if (items[i].empty()) {
      if (!last) return DosError::InvalidPath;
      continue;
    }
    uint8_t name[11];
    if (!ItemName(items[i], name)) return last ? DosError::InvalidFilename : DosError::InvalidPath;
    if (last) {
      std::memcpy(path.name, name, 11);
      path.hasName = true;
      break;
    }
    if (path.dir == 0 && (items[i] == "." || items[i] == "..")) continue;
    DirSlot slot;
    DosError e = FindEntry(path.volume, path.dir, name, 0, SearchAll, slot);
    if (e == DosError::FileNotFound || (e == DosError::None && !(slot.entry[11] & AttrDirectory)))
      return DosError::DirectoryNotFound;
    if (e != DosError::None) return e;
    path.dir = EntryCluster(slot.entry);
  }
  return DosError::None;
}

// A FIB from a directory entry.
void FillFib(uint16_t at, int drive, const DirSlot& slot, const uint8_t* pattern, uint8_t attributes) {
  uint8_t fib[FibSize] = {};
  fib[0] = 0xFF;
  std::string shown;
  for (int i = 0; i < 8 && slot.entry[i] != ' '; ++i) shown.push_back(static_cast<char>(slot.entry[i]));
  if (slot.entry[8] != ' ') shown.push_back('.');
  for (int i = 8; i < 11 && slot.entry[i] != ' '; ++i) shown.push_back(static_cast<char>(slot.entry[i]));
  std::memcpy(fib + 1, shown.c_str(), shown.size() < 12 ? shown.size() : 12);
  fib[14] = slot.entry[11];
  std::memcpy(fib + 15, slot.entry + 22, 4);  // time, date
  std::memcpy(fib + 19, slot.entry + 26, 6);  // cluster, size
  fib[25] = static_cast<uint8_t>(drive + 1);
  // Ours: where the search stands (directory, next slot, pattern, attributes).
  fib[26] = static_cast<uint8_t>(slot.dir);
  fib[27] = static_cast<uint8_t>(slot.dir >> 8);
  fib[28] = static_cast<uint8_t>(slot.index + 1);
  fib[29] = static_cast<uint8_t>((slot.index + 1) >> 8);
  std::memcpy(fib + 30, pattern, 11);
  fib[41] = attributes;
  std::memcpy(fib + 42, slot.entry, 11);
  WriteMemory(at, fib, FibSize);
}

// The entry a FIB (DE points at 0FFh) or a path names.
DosError EntryOf(uint16_t de, Path& path, DirSlot& slot, uint8_t allowed = SearchAll) {
  if (MemoryRead(de) == 0xFF) {
    uint8_t fib[FibSize];
    ReadMemory(de, fib, FibSize);
    path.drive = fib[25] ? fib[25] - 1 : dosKernel.currentDrive;
    if (DosError e = MountDrive(path.drive, path.volume); e != DosError::None) return e;
    path.dir = fib[26] | fib[27] << 8;
    std::memcpy(path.name, fib + 42, 11);
    path.hasName = true;
  } else if (DosError e = ResolvePath(ReadString(de), path); e != DosError::None) {
    return e;
  }
  if (!path.hasName) return DosError::InvalidFilename;
  return FindEntry(path.volume, path.dir, path.name, 0, allowed, slot);
}

void NoteFound(const FatVolume& volume, const DirSlot& slot);

void FindFirst(Z80State& state) {
  const uint8_t attributes = state.bc.high;
  Path path;
  DosError e;
  if (MemoryRead(state.de.word) == 0xFF) {
    // A FIB of a directory: search inside it for the name at HL.
    DirSlot dir;
    e = EntryOf(state.de.word, path, dir);
    if (e == DosError::None && !(dir.entry[11] & AttrDirectory)) e = DosError::DirectoryNotFound;
    if (e == DosError::None) {
      path.dir = EntryCluster(dir.entry);
      const std::string item = ReadString(state.hl.word, 13);
      path.hasName = ItemName(item.empty() ? "*.*" : item, path.name);
    }
  } else {
    e = ResolvePath(ReadString(state.de.word), path);
  }
  if (e == DosError::None && !path.hasName) std::memset(path.name, '?', 11);
  DirSlot slot;
  if (e == DosError::None) e = FindEntry(path.volume, path.dir, path.name, 0, attributes & SearchAll, slot);
  if (e == DosError::None) {
    FillFib(state.ix.word, path.drive, slot, path.name, attributes);
    NoteFound(path.volume, slot);
  }
  Fail(state, 0x40, e);
}

void FindNext(Z80State& state) {
  uint8_t fib[FibSize];
  ReadMemory(state.ix.word, fib, FibSize);
  const int drive = fib[25] ? fib[25] - 1 : dosKernel.currentDrive;
  FatVolume volume;
  DirSlot slot;
  DosError e = fib[0] == 0xFF ? MountDrive(drive, volume) : DosError::InvalidFilename;
  if (e == DosError::None)
    e = FindEntry(volume, fib[26] | fib[27] << 8, fib + 30, fib[28] | fib[29] << 8, fib[41] & SearchAll, slot);
  if (e == DosError::None) {
    FillFib(state.ix.word, drive, slot, fib + 30, fib[41]);
    NoteFound(volume, slot);
  }
  Fail(state, 0x41, e);
}

int FreeHandle() {
  for (unsigned i = 5; i < HandleCount; ++i)
    if (dos2.handles[i].device == Device::None) return static_cast<int>(i);
  return -1;
}

Handle* HandleOf(uint8_t number) {
  if (number >= HandleCount || dos2.handles[number].device == Device::None) return nullptr;
  return &dos2.handles[number];
}

// Create with the directory attribute: a new sub-directory with its "."
// and ".." entries; no handle is opened.
void MakeDirectory(Z80State& state) {
  Path path;
  DirSlot slot;
  DosError e = EntryOf(state.de.word, path, slot);
  if (e == DosError::None) {
    e = slot.entry[11] & AttrDirectory ? DosError::DirectoryExists : DosError::FileExists;
  } else if (e == DosError::FileNotFound) {
    unsigned cluster = 0;
    e = ValidName(path.name) ? AllocateDirectory(path.volume, cluster) : DosError::InvalidFilename;
    if (e == DosError::None) e = CreateEntry(path.volume, path.dir, path.name, AttrDirectory, slot);
    if (e == DosError::None) e = UpdateEntry(path.volume, slot, cluster, 0);
    DirSlot dot;
    for (unsigned i = 0; i < 2 && e == DosError::None; ++i) {
      e = DirSlotAt(path.volume, cluster, i, dot);
      std::memset(dot.entry, ' ', 11);
      std::memset(dot.entry + 11, 0, 21);
      dot.entry[0] = '.';
      if (i == 1) dot.entry[1] = '.';
      dot.entry[11] = AttrDirectory;
      std::memcpy(dot.entry + 22, slot.entry + 22, 4);
      SetEntryCluster(dot.entry, i == 0 ? cluster : path.dir);
      if (e == DosError::None) e = DirWriteSlot(path.volume, dot);
    }
    const DosError finished = FinishDrive(path.drive, path.volume);
    if (e == DosError::None) e = finished;
  }
  state.bc.high = 0xFF;
  Fail(state, 0x44, e);
}

void Open(Z80State& state, bool create) {
  if (create && (state.bc.high & AttrDirectory)) return MakeDirectory(state);
  const uint8_t function = create ? 0x44 : 0x43;
  const uint8_t mode = state.af.high;
  const uint8_t attributes = state.bc.high;
  const int number = FreeHandle();
  if (number < 0) return Fail(state, function, DosError::NoHandles);
  Path path;
  DirSlot slot;
  DosError e = EntryOf(state.de.word, path, slot);
  if (create) {
    if (e == DosError::None) {
      if (attributes & 0x80)
        e = DosError::FileExists;
      else if (slot.entry[11] & AttrDirectory)
        e = DosError::DirectoryExists;
      else if (slot.entry[11] & AttrReadOnly)
        e = DosError::ReadOnly;
      else if ((e = FreeChain(path.volume, EntryCluster(slot.entry))) == DosError::None)
        e = UpdateEntry(path.volume, slot, 0, 0);
    } else if (e == DosError::FileNotFound) {
      e = ValidName(path.name) ? CreateEntry(path.volume, path.dir, path.name,
                                             static_cast<uint8_t>((attributes & 0x07) | AttrArchive), slot)
                               : DosError::InvalidFilename;
    }
    const DosError finished = FinishDrive(path.drive, path.volume);
    if (e == DosError::None) e = finished;
  } else if (e == DosError::None && (slot.entry[11] & AttrDirectory)) {
    e = DosError::InvalidAttributes;
  }
  if (e != DosError::None) return Fail(state, function, e);
  Handle& h = dos2.handles[number];
  h = Handle{};
  h.device = Device::File;
  h.drive = path.drive;
  h.slot = slot;
  h.mode = mode;
  state.bc.high = static_cast<uint8_t>(number);
  Fail(state, function, DosError::None);
}

void Read(Z80State& state) {
  Handle* h = HandleOf(state.bc.high);
  const uint16_t at = state.de.word;
  const unsigned count = state.hl.word;
  if (!h) return Fail(state, 0x48, DosError::InvalidHandle);
  if (h->device == Device::Console) return ConsoleRead(state);
  if (h->device == Device::Null || count == 0) {
    state.hl.word = 0;
    return Fail(state, 0x48, h->device == Device::Null ? DosError::EndOfFile : DosError::None);
  }
  if (at + count > 0x10000u) return Fail(state, 0x48, DosError::Above64K);
  if (h->mode & 2) return Fail(state, 0x48, DosError::AccessViolation);
  FatVolume volume;
  DirSlot slot;
  DosError e = MountDrive(h->drive, volume);
  if (e == DosError::None) e = DirSlotAt(volume, h->slot.dir, h->slot.index, slot);
  uint32_t got = 0;
  if (e == DosError::None)
    e = FileRead(volume, EntryCluster(slot.entry), EntrySize(slot.entry), h->pointer, transfer, count, got);
  if (e == DosError::None && got == 0) e = DosError::EndOfFile;
  WriteMemory(at, transfer, got);
  h->pointer += got;
  state.hl.word = static_cast<uint16_t>(got);
  Fail(state, 0x48, e);
}

void Write(Z80State& state) {
  Handle* h = HandleOf(state.bc.high);
  const unsigned count = state.hl.word;
  if (!h) return Fail(state, 0x49, DosError::InvalidHandle);
  if (h->device == Device::Console) return void(state.pc.word = KernelPutn);
  if (h->device == Device::Null) return Fail(state, 0x49, DosError::None);
  if (state.de.word + count > 0x10000u) return Fail(state, 0x49, DosError::Above64K);
  if (h->mode & 1) return Fail(state, 0x49, DosError::AccessViolation);
  ReadMemory(state.de.word, transfer, count);
  FatVolume volume;
  DirSlot slot;
  DosError e = MountDrive(h->drive, volume);
  if (e == DosError::None) e = DirSlotAt(volume, h->slot.dir, h->slot.index, slot);
  if (e == DosError::None && EntryFree(slot.entry)) e = DosError::FileNotFound;
  unsigned first = EntryCluster(slot.entry);
  uint32_t size = EntrySize(slot.entry);
  if (e == DosError::None && count > 0) e = FileWrite(volume, first, size, h->pointer, transfer, count);
  if (e == DosError::None && count > 0) e = UpdateEntry(volume, slot, first, size);
  const DosError finished = FinishDrive(h->drive, volume);
  if (e == DosError::None) e = finished;
  if (e == DosError::None) h->pointer += count;
  state.hl.word = static_cast<uint16_t>(e == DosError::None ? count : 0);
  Fail(state, 0x49, e);
}

void Seek(Z80State& state) {
  Handle* h = HandleOf(state.bc.high);
  if (!h) return Fail(state, 0x4A, DosError::InvalidHandle);
  const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(state.de.word) << 16 | state.hl.word);
  int64_t base = 0;
  if (state.af.high == 1) base = h->pointer;
  if (state.af.high == 2 && h->device == Device::File) {
    FatVolume volume;
    DirSlot slot;
    if (MountDrive(h->drive, volume) == DosError::None &&
        DirSlotAt(volume, h->slot.dir, h->slot.index, slot) == DosError::None)
      base = EntrySize(slot.entry);
  }
  if (state.af.high > 2) return Fail(state, 0x4A, DosError::InvalidSubFunction);
  // The pointer counts modulo 2^32: before the start is far past the end,
  // where reads find the end of the file and writes do not fit.
  h->pointer = static_cast<uint32_t>(base + offset);
  state.de.word = static_cast<uint16_t>(h->pointer >> 16);
  state.hl.word = static_cast<uint16_t>(h->pointer);
  Fail(state, 0x4A, DosError::None);
}

void Ioctl(Z80State& state) {
  Handle* h = HandleOf(state.bc.high);
  if (!h) return Fail(state, 0x4B, DosError::InvalidHandle);
  switch (state.af.high) {
    case 0:
      // Devices: bit 7, console input and output; files: the drive.
      state.de.word = h->device == Device::File ? static_cast<uint16_t>(h->drive) : 0x80 | 0x03;
      return Fail(state, 0x4B, DosError::None);
    case 1: return Fail(state, 0x4B, DosError::None);
    case 2:
    case 3: state.de.low = 0xFF; return Fail(state, 0x4B, DosError::None);
    case 4: state.de.word = 0; return Fail(state, 0x4B, DosError::None);
    default: return Fail(state, 0x4B, DosError::InvalidSubFunction);
  }
}

// The entry a call names: by path or FIB at DE, or by the handle in B.
DosError Target(Z80State& state, bool byHandle, Path& path, DirSlot& slot) {
  if (!byHandle) return EntryOf(state.de.word, path, slot);
  Handle* h = HandleOf(state.bc.high);
  if (!h || h->device != Device::File) return DosError::InvalidHandle;
  path.drive = h->drive;
  if (DosError e = MountDrive(h->drive, path.volume); e != DosError::None) return e;
  if (DosError e = DirSlotAt(path.volume, h->slot.dir, h->slot.index, slot); e != DosError::None) return e;
  if (EntryFree(slot.entry)) return DosError::FileNotFound;
  path.dir = h->slot.dir;
  std::memcpy(path.name, slot.entry, 11);
  path.hasName = true;
  return DosError::None;
}

// A file that a handle other than `except` has open may not be deleted,
// renamed or moved: its directory entry and clusters would be reused while
// the handle still reads and writes them.
DosError NotOpenElsewhere(int drive, const DirSlot& slot, int except) {
  for (unsigned i = 5; i < HandleCount; ++i) {
    const Handle& h = dos2.handles[i];
    if (static_cast<int>(i) != except && h.device == Device::File && h.drive == drive && h.slot.dir == slot.dir &&
        h.slot.index == slot.index)
      return DosError::FileInUse;
  }
  return DosError::None;
}

DosError Finish(Path& path, DosError e) {
  if (!path.volume.device.read) return e;
  const DosError finished = FinishDrive(path.drive, path.volume);
  return e == DosError::None ? finished : e;
}

void Delete(Z80State& state, uint8_t function, bool byHandle) {
  Path path;
  DirSlot slot;
  DosError e = Target(state, byHandle, path, slot);
  if (e == DosError::None) e = NotOpenElsewhere(path.drive, slot, byHandle ? state.bc.high : -1);
  if (e == DosError::None && (slot.entry[11] & AttrDirectory)) {
    // A directory goes only when it holds nothing but "." and "..".
    DirSlot inside;
    const uint8_t any[11] = {'?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '?'};
    for (unsigned from = 0; e == DosError::None; from = inside.index + 1) {
      const DosError found = FindEntry(path.volume, EntryCluster(slot.entry), any, from, SearchAll, inside);
      if (found == DosError::FileNotFound) break;
      if (found != DosError::None)
        e = found;
      else if (inside.entry[0] != '.')
        e = DosError::DirectoryNotEmpty;
    }
  } else if (e == DosError::None && (slot.entry[11] & AttrReadOnly)) {
    e = DosError::ReadOnly;
  }
  if (e == DosError::None) e = DeleteEntry(path.volume, slot);
  Fail(state, function, Finish(path, e));
}

void Rename(Z80State& state, uint8_t function, bool byHandle) {
  Path path;
  DirSlot slot, other;
  DosError e = Target(state, byHandle, path, slot);
  if (e == DosError::None) e = NotOpenElsewhere(path.drive, slot, byHandle ? state.bc.high : -1);
  uint8_t pattern[11], name[11];
  if (e == DosError::None && !ItemName(ReadString(state.hl.word, 13), pattern)) e = DosError::InvalidFilename;
  if (e == DosError::None) {
    RenamedName(slot.entry, pattern, name);
    if (!ValidName(name))
      e = DosError::InvalidFilename;
    else if (std::memcmp(name, slot.entry, 11) != 0 &&
             FindEntry(path.volume, path.dir, name, 0, SearchAll, other) == DosError::None)
      e = DosError::Duplicate;
  }
  if (e == DosError::None) {
    std::memcpy(slot.entry, name, 11);
    e = DirWriteSlot(path.volume, slot);
  }
  Fail(state, function, Finish(path, e));
}

// To another directory of the same drive; a directory keeps its "..".
void Move(Z80State& state, uint8_t function, bool byHandle) {
  Path path, target;
  DirSlot slot, other, moved;
  DosError e = Target(state, byHandle, path, slot);
  if (e == DosError::None) e = NotOpenElsewhere(path.drive, slot, byHandle ? state.bc.high : -1);
  if (e == DosError::None) {
    std::string to = ReadString(state.hl.word);
    if (to.empty() || (to.back() != '\\' && to.back() != '/')) to.push_back('\\');
    e = ResolvePath(to, target);
    if (e == DosError::None && target.drive != path.drive) e = DosError::InvalidMove;
  }
  if (e == DosError::None && (slot.entry[11] & AttrDirectory) && target.dir == EntryCluster(slot.entry))
    e = DosError::InvalidMove;
  if (e == DosError::None && target.dir != path.dir) {
    if (FindEntry(path.volume, target.dir, slot.entry, 0, SearchAll, other) == DosError::None) e = DosError::Duplicate;
    if (e == DosError::None) e = FreeSlot(path.volume, target.dir, moved);
    if (e == DosError::None) {
      std::memcpy(moved.entry, slot.entry, FatEntrySize);
      e = DirWriteSlot(path.volume, moved);
    }
    if (e == DosError::None) {
      slot.entry[0] = 0xE5;
      e = DirWriteSlot(path.volume, slot);
    }
    if (e == DosError::None && (moved.entry[11] & AttrDirectory)) {
      DirSlot up;
      const uint8_t dotdot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      if (FindEntry(path.volume, EntryCluster(moved.entry), dotdot, 0, SearchAll, up) == DosError::None) {
        SetEntryCluster(up.entry, target.dir);
        e = DirWriteSlot(path.volume, up);
      }
    }
    if (e == DosError::None && byHandle) HandleOf(state.bc.high)->slot = moved;
  }
  Fail(state, function, Finish(path, e));
}

void Attributes(Z80State& state, uint8_t function, bool byHandle) {
  Path path;
  DirSlot slot;
  DosError e = Target(state, byHandle, path, slot);
  if (e == DosError::None && state.af.high == 1) {
    const uint8_t wanted = state.hl.low;
    if ((wanted ^ slot.entry[11]) & (AttrDirectory | AttrVolume)) {
      e = DosError::InvalidAttributes;
    } else {
      slot.entry[11] = wanted;
      e = DirWriteSlot(path.volume, slot);
    }
  }
  if (e == DosError::None) state.hl.low = slot.entry[11];
  Fail(state, function, Finish(path, e));
}

// The date and time words: A = 1 sets them from IX (time) and HL (date).
void FileTime(Z80State& state, uint8_t function, bool byHandle) {
  Path path;
  DirSlot slot;
  DosError e = Target(state, byHandle, path, slot);
  if (e == DosError::None && state.af.high == 1) {
    const unsigned time = state.ix.word, date = state.hl.word;
    if ((time >> 11) > 23 || (time >> 5 & 63) > 59 || (time & 31) > 29)
      e = DosError::InvalidTime;
    else if ((date >> 5 & 15) < 1 || (date >> 5 & 15) > 12 || (date & 31) < 1)
      e = DosError::InvalidDate;
    if (e == DosError::None) {
      slot.entry[22] = static_cast<uint8_t>(time);
      slot.entry[23] = static_cast<uint8_t>(time >> 8);
      slot.entry[24] = static_cast<uint8_t>(date);
      slot.entry[25] = static_cast<uint8_t>(date >> 8);
      e = DirWriteSlot(path.volume, slot);
    }
  }
  if (e == DosError::None) {
    state.de.word = static_cast<uint16_t>(slot.entry[22] | slot.entry[23] << 8);
    state.hl.word = static_cast<uint16_t>(slot.entry[24] | slot.entry[25] << 8);
  }
  Fail(state, function, Finish(path, e));
}

// 42h: a new file made from the FIB's or path's name, its FIB at IX.
void FindNew(Z80State& state) {
  Path path;
  DirSlot slot;
  DosError e;
  if (MemoryRead(state.de.word) == 0xFF) {
    DirSlot dir;
    e = EntryOf(state.de.word, path, dir);
    if (e == DosError::None) {
      path.dir = EntryCluster(dir.entry);
      path.hasName = ItemName(ReadString(state.hl.word, 13), path.name);
    }
  } else {
    e = ResolvePath(ReadString(state.de.word), path);
  }
  if (e == DosError::None && (!path.hasName || !ValidName(path.name))) e = DosError::InvalidFilename;
  if (e == DosError::None) {
    const DosError found = FindEntry(path.volume, path.dir, path.name, 0, SearchAll, slot);
    if (found == DosError::None)
      e = (state.bc.high & 0x80) || (slot.entry[11] & AttrDirectory) ? DosError::FileExists : DosError::None;
    if (found == DosError::None && e == DosError::None) {
      if ((e = FreeChain(path.volume, EntryCluster(slot.entry))) == DosError::None)
        e = UpdateEntry(path.volume, slot, 0, 0);
    } else if (found == DosError::FileNotFound) {
      e = CreateEntry(path.volume, path.dir, path.name, static_cast<uint8_t>((state.bc.high & 0x07) | AttrArchive),
                      slot);
    } else if (found != DosError::None) {
      e = found;
    }
  }
  e = Finish(path, e);
  if (e == DosError::None) {
    FillFib(state.ix.word, path.drive, slot, path.name, state.bc.high);
    NoteFound(path.volume, slot);
  }
  Fail(state, 0x42, e);
}

// 5Bh: where the items of a path start and end, and what they hold.
void ParsePath(Z80State& state) {
  const uint16_t start = state.de.word;
  const std::string text = ReadString(start, 128);
  size_t end = 0;
  while (end < text.size() && !std::strchr(" \t,;=+<>|\"[]", text[end])) ++end;
  uint8_t flags = 0;
  size_t at = 0;
  int drive = dosKernel.currentDrive + 1;
  if (end >= 2 && text[1] == ':') {
    drive = (text[0] & ~0x20) - 'A' + 1;
    flags |= 0x04;
    at = 2;
  }
  const size_t separator = text.find_last_of("\\/", end ? end - 1 : 0);
  size_t last = at;
  if (separator != std::string::npos && separator >= at && separator < end) {
    flags |= 0x02;
    last = separator + 1;
  }
  const std::string item = text.substr(last, end - last);
  if (end > 0) flags |= 0x01;
  if (item == "." || item == "..") {
    flags |= 0x40;
    if (item == "..") flags |= 0x80;
  } else if (!item.empty()) {
    const size_t dot = item.find('.');
    if (dot != 0) flags |= 0x08;
    if (dot != std::string::npos) flags |= 0x10;
    if (item.find_first_of("*?") != std::string::npos) flags |= 0x20;
  }
  state.de.word = static_cast<uint16_t>(start + end);
  state.hl.word = static_cast<uint16_t>(start + last);
  state.bc.high = flags;
  state.bc.low = static_cast<uint8_t>(drive);
  Fail(state, 0x5B, drive >= 1 && drive <= DriveCount ? DosError::None : DosError::InvalidDrive);
}

// An entry's name as DOS shows it: "NAME.EXT".
std::string ShownName(const uint8_t* entry) {
  std::string item;
  for (int i = 0; i < 8 && entry[i] != ' '; ++i) item.push_back(static_cast<char>(entry[i]));
  if (entry[8] != ' ') item.push_back('.');
  for (int i = 8; i < 11 && entry[i] != ' '; ++i) item.push_back(static_cast<char>(entry[i]));
  return item;
}

// The path of a directory from the root ("" for the root), walked back
// through the ".." entries.
DosError DirectoryPath(const FatVolume& volume, unsigned dir, std::string& path) {
  path.clear();
  for (unsigned depth = 0; dir != 0; ++depth) {
    if (depth == 32) return DosError::DirectoryNotFound;
    DirSlot up, self;
    const uint8_t dotdot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (DosError e = FindEntry(volume, dir, dotdot, 0, SearchAll, up); e != DosError::None) return e;
    const unsigned parent = EntryCluster(up.entry);
    bool found = false;
    const uint8_t any[11] = {'?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '?'};
    for (unsigned from = 0;; from = self.index + 1) {
      if (FindEntry(volume, parent, any, from, SearchAll, self) != DosError::None) break;
      if ((self.entry[11] & AttrDirectory) && self.entry[0] != '.' && EntryCluster(self.entry) == dir) {
        found = true;
        break;
      }
    }
    if (!found) return DosError::DirectoryNotFound;
    const std::string item = ShownName(self.entry);
    path = path.empty() ? item : item + "\\" + path;
    dir = parent;
  }
  return DosError::None;
}

void CurrentDirectory(Z80State& state) {
  const int drive = state.bc.high ? state.bc.high - 1 : dosKernel.currentDrive;
  if (drive >= DriveCount) return Fail(state, 0x59, DosError::InvalidDrive);
  FatVolume volume;
  DosError e = MountDrive(drive, volume);
  std::string path;
  if (e == DosError::None) e = DirectoryPath(volume, dosKernel.currentDir[drive], path);
  if (e == DosError::None) WriteString(state.de.word, path, 64);
  Fail(state, 0x59, e);
}

// What find first, next and new found last, for 5Eh: the whole path from
// the root. A directory that cannot be walked leaves the name alone.
void NoteFound(const FatVolume& volume, const DirSlot& slot) {
  std::string dir;
  if (DirectoryPath(volume, slot.dir, dir) != DosError::None) dir.clear();
  const std::string name = ShownName(slot.entry);
  dos2.wholePath = dir.empty() ? name : dir + "\\" + name;
}

// 5Eh: the whole path of the last entry found, into the 64 bytes at DE; HL
// the start of its last item there.
void WholePath(Z80State& state) {
  WriteString(state.de.word, dos2.wholePath, 64);
  const size_t last = dos2.wholePath.rfind('\\');
  const size_t start = last == std::string::npos ? 0 : last + 1;
  state.hl.word = static_cast<uint16_t>(state.de.word + (start < 63 ? start : 63));
  Fail(state, 0x5E, DosError::None);
}

// 60h: a child process, B its id; 61h: back to process B, the files the
// children opened closed (B = 0: every file a program opened). B and C are
// the child's error codes, none here.
constexpr size_t MostForks = 16;

void Fork(Z80State& state) {
  if (dos2.forks.size() == MostForks) return Fail(state, 0x60, DosError::NoMemory);
  uint16_t open = 0;
  for (unsigned i = 0; i < HandleCount; ++i)
    if (dos2.handles[i].device != Device::None) open = static_cast<uint16_t>(open | 1u << i);
  dos2.forks.push_back(open);
  state.bc.high = static_cast<uint8_t>(dos2.forks.size());
  Fail(state, 0x60, DosError::None);
}

void Join(Z80State& state) {
  const unsigned id = state.bc.high;
  if (id > dos2.forks.size()) return Fail(state, 0x61, DosError::InvalidProcess);
  const uint16_t open = id ? dos2.forks[id - 1] : 0x1F;
  for (unsigned i = 5; i < HandleCount; ++i)
    if (!(open & 1u << i)) dos2.handles[i] = Handle{};
  dos2.forks.resize(id ? id - 1 : 0);
  state.bc.word = 0;
  Fail(state, 0x61, DosError::None);
}

// 4Ch: B = 0FFh when handle B is the file the path at DE names, else 0.
void HandleTest(Z80State& state) {
  Handle* h = HandleOf(state.bc.high);
  if (!h) return Fail(state, 0x4C, DosError::InvalidHandle);
  Path path;
  DirSlot slot;
  DosError e = EntryOf(state.de.word, path, slot);
  state.bc.high = e == DosError::None && h->device == Device::File && h->drive == path.drive &&
                          h->slot.dir == slot.dir && h->slot.index == slot.index && slot.entry[0] != 0
                      ? 0xFF
                      : 0x00;
  Fail(state, 0x4C, e);
}

void ChangeDir(Z80State& state) {
  Path path;
  DosError e = ResolvePath(ReadString(state.de.word), path);
  unsigned dir = path.dir;
  if (e == DosError::None && path.hasName) {
    DirSlot slot;
    if (path.dir == 0 && path.name[0] == '.') {
      dir = 0;
    } else {
      e = FindEntry(path.volume, path.dir, path.name, 0, SearchAll, slot);
      if (e == DosError::FileNotFound || (e == DosError::None && !(slot.entry[11] & AttrDirectory)))
        e = DosError::DirectoryNotFound;
      if (e == DosError::None) dir = EntryCluster(slot.entry);
    }
  }
  if (e == DosError::None) dosKernel.currentDir[path.drive] = dir;
  Fail(state, 0x5A, e);
}

// 5Ch: a filename at DE into the 11 bytes at HL; DE after it, B its flags.
void ParseFilename(Z80State& state) {
  std::string text = ReadString(state.de.word, 64);
  size_t end = 0;
  while (end < text.size() && !std::strchr(" \t\\/:;,=+<>|\"[]", text[end])) ++end;
  uint8_t name[11];
  const std::string item = text.substr(0, end);
  const bool ok = ItemName(item.empty() ? std::string("x") : item, name);
  if (item.empty() || !ok) std::memset(name, ' ', 11);
  WriteMemory(state.hl.word, name, 11);
  uint8_t flags = 0;
  if (!item.empty()) flags |= 0x01;
  if (item.find('.') != std::string::npos) flags |= 0x02 | 0x08;
  if (std::memchr(name, '?', 11)) flags |= 0x20;
  state.de.word = static_cast<uint16_t>(state.de.word + end);
  state.bc.high = flags;
  Fail(state, 0x5C, DosError::None);
}

void Environment(Z80State& state, uint8_t function) {
  if (function == 0x6D) {
    const unsigned index = state.de.word;
    const std::string name = index >= 1 && index <= dos2.environment.size() ? dos2.environment[index - 1].first : "";
    WriteString(state.hl.word, name, state.bc.high ? state.bc.high : 1);
    return Fail(state, function,
                name.size() >= state.bc.high && state.bc.high ? DosError::EnvironmentTooLong : DosError::None);
  }
  std::string name = ReadString(state.hl.word, 255);
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name.empty()) return Fail(state, function, DosError::InvalidEnvironment);
  auto item = dos2.environment.begin();
  while (item != dos2.environment.end() && item->first != name) ++item;
  if (function == 0x6B) {
    const std::string value = item == dos2.environment.end() ? std::string() : item->second;
    WriteString(state.de.word, value, state.bc.high ? state.bc.high : 1);
    return Fail(state, function, value.size() >= state.bc.high ? DosError::EnvironmentTooLong : DosError::None);
  }
  const std::string value = ReadString(state.de.word, 255);
  if (item != dos2.environment.end()) dos2.environment.erase(item);
  if (!value.empty()) dos2.environment.emplace_back(name, value);
  Fail(state, function, DosError::None);
}

void DiskParameters(Z80State& state) {
  const int drive = state.hl.low ? state.hl.low - 1 : dosKernel.currentDrive;
  FatVolume volume;
  const DosError e = MountDrive(drive, volume);
  if (e != DosError::None) return Fail(state, 0x31, e);
  uint8_t b[32] = {};
  auto word = [&b](int at, unsigned value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  b[0] = static_cast<uint8_t>(drive + 1);
  word(1, DiskSectorSize);
  b[3] = static_cast<uint8_t>(volume.sectorsPerCluster);
  word(4, volume.firstFatSector);
  b[6] = static_cast<uint8_t>(volume.fatCount);
  word(7, volume.rootEntries);
  word(9, volume.totalSectors);
  b[11] = volume.media;
  b[12] = static_cast<uint8_t>(volume.sectorsPerFat);
  word(13, volume.firstRootSector);
  word(15, volume.firstDataSector);
  word(17, volume.clusterCount + 1);
  WriteMemory(state.de.word, b, sizeof b);
  Fail(state, 0x31, DosError::None);
}

}  // namespace

void Dos2Reset() { dos2 = Dos2State{}; }

// Files a program left open are closed when it ends.
void Dos2ProgramEnded() {
  for (unsigned i = 5; i < HandleCount; ++i) dos2.handles[i] = Handle{};
  dos2.forks.clear();
  dos2.abortRoutine = dos2.errorRoutine = 0;
}

uint16_t Dos2TakeAbortRoutine() {
  const uint16_t routine = dos2.abortRoutine;
  dos2.abortRoutine = 0;
  return routine;
}

bool Dos2Function(Z80State& state, uint8_t function) {
  switch (function) {
    case 0x31: DiskParameters(state); return true;
    case 0x40: FindFirst(state); return true;
    case 0x41: FindNext(state); return true;
    case 0x43: Open(state, false); return true;
    case 0x44: Open(state, true); return true;
    case 0x45:
    case 0x46: {
      Handle* h = HandleOf(state.bc.high);
      if (h && function == 0x45 && state.bc.high >= 5) *h = Handle{};
      Fail(state, function, h ? DosError::None : DosError::InvalidHandle);
      return true;
    }
    case 0x47: {
      Handle* h = HandleOf(state.bc.high);
      const int number = FreeHandle();
      if (!h) return Fail(state, function, DosError::InvalidHandle), true;
      if (number < 0) return Fail(state, function, DosError::NoHandles), true;
      dos2.handles[number] = *h;
      state.bc.high = static_cast<uint8_t>(number);
      Fail(state, function, DosError::None);
      return true;
    }
    case 0x48: Read(state); return true;
    case 0x49: Write(state); return true;
    case 0x4A: Seek(state); return true;
    case 0x4B: Ioctl(state); return true;
    case 0x42: FindNew(state); return true;
    case 0x4C: HandleTest(state); return true;
    case 0x4D:
    case 0x52: Delete(state, function, function == 0x52); return true;
    case 0x4E:
    case 0x53: Rename(state, function, function == 0x53); return true;
    case 0x4F:
    case 0x54: Move(state, function, function == 0x54); return true;
    case 0x50:
    case 0x55: Attributes(state, function, function == 0x55); return true;
    case 0x51:
    case 0x56: FileTime(state, function, function == 0x56); return true;
    case 0x5B: ParsePath(state); return true;
    case 0x57:
      state.de.word = dosKernel.dma;
      Fail(state, function, DosError::None);
      return true;
    case 0x58:
      state.bc.high = dosKernel.verify ? 0xFF : 0;
      Fail(state, function, DosError::None);
      return true;
    case 0x59: CurrentDirectory(state); return true;
    case 0x5A: ChangeDir(state); return true;
    case 0x5C: ParseFilename(state); return true;
    case 0x5E: WholePath(state); return true;
    case 0x60: Fork(state); return true;
    case 0x63: dos2.abortRoutine = state.de.word; return Fail(state, function, DosError::None), true;
    case 0x64: dos2.errorRoutine = state.de.word; return Fail(state, function, DosError::None), true;
    case 0x61: Join(state); return true;
    case 0x5F: Fail(state, function, DosError::None); return true;
    case 0x65:
      state.bc.high = dos2.lastError;
      state.af.high = 0;
      return true;
    case 0x66: {
      std::string text = DosErrorName(static_cast<DosError>(state.bc.high));
      if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
      WriteString(state.de.word, text, 64);
      state.bc.high = 0;
      state.af.high = 0;
      return true;
    }
    case 0x6B:
    case 0x6C:
    case 0x6D: Environment(state, function); return true;
    case 0x68:
      // RAM disk: there is none, and none can be made here.
      if (state.bc.high == 0xFF || state.bc.high == 0) {
        state.bc.high = 0;
        return Fail(state, function, DosError::None), true;
      }
      return Fail(state, function, DosError::NoMemory), true;
    case 0x6E:
      // Disk check: A = 0 reads the setting into B, A = 1 sets it from B (0 on).
      if (state.af.high > 1) return Fail(state, function, DosError::InvalidSubFunction), true;
      if (state.af.high == 1) dos2.diskCheck = state.bc.high == 0;
      state.bc.high = dos2.diskCheck ? 0 : 0xFF;
      return Fail(state, function, DosError::None), true;
    case 0x6F:
      // A DOS 2 kernel (2.31) with MSXDOS2.SYS 2.20.
      state.bc.word = 0x0231;
      state.de.word = 0x0220;
      state.af.high = 0;
      return true;
    default: return false;
  }
}

namespace {
Dos2State stagedDos2;
}  // namespace

void SaveDos2State(StateWriter& out) {
  for (const Handle& h : dos2.handles) {
    out.Put32(static_cast<uint32_t>(h.device));
    out.Put32(static_cast<uint32_t>(h.drive));
    out.Put16(static_cast<uint16_t>(h.slot.dir));
    out.Put32(h.slot.index);
    out.Put32(h.slot.sector);
    out.Put32(h.slot.offset);
    out.PutBytes(h.slot.entry, FatEntrySize);
    out.Put32(h.pointer);
    out.Put8(h.mode);
  }
  out.Put8(dos2.lastError);
  out.Put32(static_cast<uint32_t>(dos2.environment.size()));
  for (const auto& item : dos2.environment) {
    PutStateString(out, item.first);
    PutStateString(out, item.second);
  }
}

bool ReadDos2State(StateReader& in) {
  stagedDos2 = Dos2State{};
  for (Handle& h : stagedDos2.handles) {
    h.device = static_cast<Device>(in.GetInRange(0, 3, "file handle device"));
    h.drive = static_cast<int>(in.GetInRange(0, DriveCount - 1, "file handle drive"));
    h.slot.dir = in.Get16();
    h.slot.index = in.GetInRange(0, 0x100000, "file handle entry");
    h.slot.sector = in.Get32();
    h.slot.offset = in.GetInRange(0, FatSectorSize - FatEntrySize, "file handle entry offset");
    in.GetBytes(h.slot.entry, FatEntrySize);
    h.pointer = in.Get32();
    h.mode = in.Get8();
  }
  stagedDos2.lastError = in.Get8();
  const unsigned items = in.GetInRange(0, 256, "environment items");
  stagedDos2.environment.clear();
  for (unsigned i = 0; i < items && in.Ok(); ++i) {
    std::string name, value;
    if (!GetStateString(in, name, 255) || !GetStateString(in, value, 255)) return false;
    stagedDos2.environment.emplace_back(name, value);
  }
  return in.Ok();
}

// Since the part's version 2: the settings and records of 4Ch-6Eh.
void SaveDos2Additions(StateWriter& out) {
  out.PutBool(dos2.diskCheck);
  PutStateString(out, dos2.wholePath);
  out.Put32(static_cast<uint32_t>(dos2.forks.size()));
  for (uint16_t open : dos2.forks) out.Put16(open);
  out.Put16(dos2.abortRoutine);
  out.Put16(dos2.errorRoutine);
}

bool ReadDos2Additions(StateReader& in) {
  stagedDos2.diskCheck = in.GetBool();
  if (!GetStateString(in, stagedDos2.wholePath, 63)) return false;
  stagedDos2.forks.resize(in.GetInRange(0, MostForks, "forked processes"));
  for (uint16_t& open : stagedDos2.forks) open = in.Get16();
  stagedDos2.abortRoutine = in.Get16();
  stagedDos2.errorRoutine = in.Get16();
  return in.Ok();
}

void ApplyDos2State() { dos2 = stagedDos2; }
