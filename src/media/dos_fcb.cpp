// The MSX-DOS 1 file functions, on file control blocks in the caller's
// memory. An FCB: drive (0 the current one), name and extension, current
// block (0Ch-0Dh), record size (0Eh-0Fh), file size, date, time, device,
// directory slot, clusters, current record (20h), random record (21h-24h).
// The directory entry is brought up to date by every write, so a program
// that never closes its file loses nothing.
#include <algorithm>
#include <cstring>

#include "media/disk.h"
#include "media/dos_files.h"
#include "media/dos_kernel.h"
#include "media/dos_kernel_internal.h"

namespace {

constexpr unsigned FcbSize = 37;
constexpr unsigned SequentialRecord = 128;
constexpr uint8_t FcbAllowed = AttrHidden | AttrSystem;  // the FCB functions see no directories

uint8_t transfer[0x10000];

// The drive's current directory.
unsigned Dir(int drive) { return dosKernel.currentDir[drive]; }

struct Fcb {
  uint16_t at = 0;
  int drive = 0;
  uint8_t b[FcbSize] = {};

  unsigned Word(unsigned offset) const { return b[offset] | b[offset + 1] << 8; }
  void SetWord(unsigned offset, unsigned value) {
    b[offset] = static_cast<uint8_t>(value);
    b[offset + 1] = static_cast<uint8_t>(value >> 8);
  }
  uint8_t* Name() { return b + 1; }
  unsigned RecordSize() const { return Word(0x0E) ? Word(0x0E) : SequentialRecord; }
  // The random record: four bytes for records below 64 bytes, else three.
  uint32_t Random() const {
    uint32_t r = b[0x21] | b[0x22] << 8 | b[0x23] << 16;
    if (RecordSize() < 64) r |= static_cast<uint32_t>(b[0x24]) << 24;
    return r;
  }
  void SetRandom(uint32_t r) {
    for (unsigned i = 0; i < (RecordSize() < 64 ? 4u : 3u); ++i) b[0x21 + i] = static_cast<uint8_t>(r >> (8 * i));
  }
  uint32_t Sequential() const { return Word(0x0C) * SequentialRecord + (b[0x20] & 0x7F); }
  void SetSequential(uint32_t record) {
    SetWord(0x0C, record / SequentialRecord);
    b[0x20] = static_cast<uint8_t>(record % SequentialRecord);
  }
  void Store() const { WriteMemory(at, b, FcbSize); }
};

bool LoadFcb(const Z80State& state, Fcb& fcb) {
  fcb.at = state.de.word;
  ReadMemory(fcb.at, fcb.b, FcbSize);
  fcb.drive = fcb.b[0] ? fcb.b[0] - 1 : dosKernel.currentDrive;
  for (int i = 1; i <= 11; ++i)
    if (fcb.b[i] >= 'a' && fcb.b[i] <= 'z') fcb.b[i] = static_cast<uint8_t>(fcb.b[i] - 32);
  for (int i = 0x11; i <= 0x1B; ++i)
    if (fcb.b[i] >= 'a' && fcb.b[i] <= 'z') fcb.b[i] = static_cast<uint8_t>(fcb.b[i] - 32);
  return fcb.drive < DriveCount;
}

// The fields open and create fill in from the entry.
void FillOpened(Fcb& fcb, const DirSlot& slot) {
  std::memcpy(fcb.Name(), slot.entry, 11);
  fcb.SetWord(0x0E, SequentialRecord);
  const uint32_t size = EntrySize(slot.entry);
  for (int i = 0; i < 4; ++i) fcb.b[0x10 + i] = static_cast<uint8_t>(size >> (8 * i));
  std::memcpy(fcb.b + 0x14, slot.entry + 24, 2);
  std::memcpy(fcb.b + 0x16, slot.entry + 22, 2);
  fcb.b[0x18] = static_cast<uint8_t>(0x40 + fcb.drive);
  fcb.b[0x19] = static_cast<uint8_t>(slot.index);
  fcb.SetWord(0x1A, EntryCluster(slot.entry));
  fcb.SetWord(0x1C, EntryCluster(slot.entry));
  fcb.SetWord(0x1E, 0);
}

void NoteSize(Fcb& fcb, uint32_t size) {
  for (int i = 0; i < 4; ++i) fcb.b[0x10 + i] = static_cast<uint8_t>(size >> (8 * i));
}

// The FCB's file, mounted and found. The file name may hold wildcards (the
// first match).
DosError Locate(Fcb& fcb, FatVolume& volume, DirSlot& slot) {
  if (DosError e = MountDrive(fcb.drive, volume); e != DosError::None) return e;
  return FindEntry(volume, Dir(fcb.drive), fcb.Name(), 0, FcbAllowed, slot);
}

// Reads `bytes` at offset of the FCB's file into the transfer buffer
// (zeros past the end); `got` is how many came from the file.
DosError ReadAt(Fcb& fcb, uint32_t offset, uint32_t bytes, uint32_t& got) {
  FatVolume volume;
  DirSlot slot;
  got = 0;
  if (DosError e = Locate(fcb, volume, slot); e != DosError::None) return e;
  std::memset(transfer, 0, bytes);
  const uint32_t size = EntrySize(slot.entry);
  NoteSize(fcb, size);
  return FileRead(volume, EntryCluster(slot.entry), size, offset, transfer, bytes, got);
}

// Writes `bytes` of the transfer buffer at offset of the FCB's file.
DosError WriteAt(Fcb& fcb, uint32_t offset, uint32_t bytes) {
  FatVolume volume;
  DirSlot slot;
  if (DosError e = Locate(fcb, volume, slot); e != DosError::None) return e;
  unsigned first = EntryCluster(slot.entry);
  uint32_t size = EntrySize(slot.entry);
  DosError e = FileWrite(volume, first, size, offset, transfer, bytes);
  if (e == DosError::None) e = UpdateEntry(volume, slot, first, size);
  const DosError finished = FinishDrive(fcb.drive, volume);
  if (e == DosError::None) e = finished;
  if (e == DosError::None) {
    NoteSize(fcb, size);
    fcb.SetWord(0x1A, first);
  }
  return e;
}

// Sets the file's size: cut, or grown with zeros.
DosError Resize(Fcb& fcb, uint32_t newSize) {
  FatVolume volume;
  DirSlot slot;
  if (DosError e = Locate(fcb, volume, slot); e != DosError::None) return e;
  unsigned first = EntryCluster(slot.entry);
  uint32_t size = EntrySize(slot.entry);
  DosError e;
  if (newSize < size) {
    e = FileTruncate(volume, first, newSize);
    size = newSize;
  } else {
    e = FileWrite(volume, first, size, newSize, transfer, 0);
  }
  if (e == DosError::None) e = UpdateEntry(volume, slot, first, size);
  const DosError finished = FinishDrive(fcb.drive, volume);
  if (e == DosError::None) e = finished;
  if (e == DosError::None) NoteSize(fcb, size);
  return e;
}

// Result of a function that answers 0 or 0FFh.
void Answer(Z80State& state, uint8_t function, DosError e, uint8_t failure = 0xFF) {
  if (e != DosError::None) NoteFailure(function, e);
  ReturnByte(state, e == DosError::None ? 0 : failure);
}

// An open or create: the FCB filled from the entry when it succeeded.
void AnswerOpened(Z80State& state, Fcb& fcb, const DirSlot& slot, uint8_t function, DosError e) {
  if (e == DosError::None) {
    FillOpened(fcb, slot);
    fcb.Store();
  }
  Answer(state, function, e);
}

void Open(Z80State& state, Fcb& fcb, uint8_t function) {
  FatVolume volume;
  DirSlot slot;
  const DosError e = Locate(fcb, volume, slot);
  AnswerOpened(state, fcb, slot, function, e);
}

void Create(Z80State& state, Fcb& fcb, uint8_t function) {
  FatVolume volume;
  DirSlot slot;
  DosError e = MountDrive(fcb.drive, volume);
  if (e == DosError::None && !ValidName(fcb.Name())) e = DosError::InvalidFilename;
  if (e == DosError::None) {
    e = FindEntry(volume, Dir(fcb.drive), fcb.Name(), 0, FcbAllowed | AttrDirectory, slot);
    if (e == DosError::None) {
      if (slot.entry[11] & (AttrDirectory | AttrReadOnly))
        e = slot.entry[11] & AttrDirectory ? DosError::DirectoryExists : DosError::ReadOnly;
      else if (!volume.device.writable)
        e = DosError::WriteProtected;
      else if ((e = FreeChain(volume, EntryCluster(slot.entry))) == DosError::None)
        e = UpdateEntry(volume, slot, 0, 0);
    } else if (e == DosError::FileNotFound) {
      e = CreateEntry(volume, Dir(fcb.drive), fcb.Name(), AttrArchive, slot);
    }
    const DosError finished = FinishDrive(fcb.drive, volume);
    if (e == DosError::None) e = finished;
  }
  AnswerOpened(state, fcb, slot, function, e);
}

// Runs `each` on every entry the FCB's name matches, until one fails: no
// match at all is "file not found". The drive is written back once a step
// has succeeded, or has failed when `failureMayHaveWritten` (a delete stops
// with the FAT half changed).
template <typename Each>
DosError EachMatch(Fcb& fcb, bool failureMayHaveWritten, Each each) {
  FatVolume volume;
  DirSlot slot;
  DosError e = MountDrive(fcb.drive, volume);
  bool any = false;
  for (unsigned from = 0; e == DosError::None;) {
    e = FindEntry(volume, Dir(fcb.drive), fcb.Name(), from, FcbAllowed, slot);
    if (e != DosError::None) break;
    e = each(volume, slot);
    if (e != DosError::None) {
      any = any || failureMayHaveWritten;
      break;
    }
    any = true;
    from = slot.index + 1;
  }
  if (e == DosError::FileNotFound && any) e = DosError::None;
  if (any) {
    const DosError finished = FinishDrive(fcb.drive, volume);
    if (e == DosError::None) e = finished;
  }
  return e;
}

void Delete(Z80State& state, Fcb& fcb, uint8_t function) {
  Answer(state, function,
         EachMatch(fcb, true, [](FatVolume& volume, DirSlot& slot) { return DeleteEntry(volume, slot); }));
}

void Rename(Z80State& state, Fcb& fcb, uint8_t function) {
  Answer(state, function, EachMatch(fcb, false, [&fcb](FatVolume& volume, DirSlot& slot) {
           uint8_t name[11];
           RenamedName(slot.entry, fcb.b + 0x11, name);
           if (!ValidName(name)) return DosError::InvalidFilename;
           if (std::memcmp(name, slot.entry, 11) == 0) return DosError::None;
           DirSlot other;
           if (FindEntry(volume, Dir(fcb.drive), name, 0, FcbAllowed | AttrDirectory, other) == DosError::None)
             return DosError::Duplicate;
           std::memcpy(slot.entry, name, 11);
           return DirWriteSlot(volume, slot);
         }));
}

// Search first (with a new pattern) and next: the entry found goes to the
// transfer address as an FCB: the drive, then its 32 bytes.
void Search(Z80State& state, uint8_t function, bool first) {
  Fcb fcb;
  if (first) {
    if (!LoadFcb(state, fcb)) return Answer(state, function, DosError::InvalidDrive);
    dosKernel.searching = true;
    dosKernel.searchDrive = static_cast<uint8_t>(fcb.drive);
    dosKernel.searchIndex = 0;
    std::memcpy(dosKernel.searchPattern, fcb.Name(), 11);
  }
  if (!dosKernel.searching) return Answer(state, function, DosError::FileNotFound);
  FatVolume volume;
  DirSlot slot;
  DosError e = MountDrive(dosKernel.searchDrive, volume);
  if (e == DosError::None)
    e = FindEntry(volume, Dir(dosKernel.searchDrive), dosKernel.searchPattern, dosKernel.searchIndex, FcbAllowed, slot);
  if (e != DosError::None) {
    dosKernel.searching = false;
    return Answer(state, function, e);
  }
  dosKernel.searchIndex = slot.index + 1;
  uint8_t found[33];
  found[0] = static_cast<uint8_t>(dosKernel.searchDrive + 1);
  std::memcpy(found + 1, slot.entry, 32);
  WriteMemory(dosKernel.dma, found, RoomBelowTop(dosKernel.dma, sizeof found));
  Answer(state, function, DosError::None);
}

// One 128-byte record at `record`: read (1 at the end of the file) or written.
DosError RecordIo(Fcb& fcb, uint32_t record, bool write, bool& end) {
  const uint64_t offset = static_cast<uint64_t>(record) * SequentialRecord;
  end = false;
  if (offset > 0xFFFFFFFFu - SequentialRecord) return DosError::DiskFull;
  const unsigned room = RoomBelowTop(dosKernel.dma, SequentialRecord);
  if (write) {
    std::memset(transfer, 0, SequentialRecord);
    ReadMemory(dosKernel.dma, transfer, room);
    return WriteAt(fcb, static_cast<uint32_t>(offset), SequentialRecord);
  }
  uint32_t got;
  DosError e = ReadAt(fcb, static_cast<uint32_t>(offset), SequentialRecord, got);
  if (e != DosError::None) return e;
  if (got == 0) {
    end = true;
    return DosError::None;
  }
  WriteMemory(dosKernel.dma, transfer, room);
  return DosError::None;
}

void Sequential(Z80State& state, Fcb& fcb, uint8_t function, bool write) {
  bool end;
  const DosError e = RecordIo(fcb, fcb.Sequential(), write, end);
  if (e == DosError::None && !end) fcb.SetSequential(fcb.Sequential() + 1);
  fcb.Store();
  if (end) return ReturnByte(state, 1);
  Answer(state, function, e, 1);
}

void Random(Z80State& state, Fcb& fcb, uint8_t function, bool write) {
  const uint32_t record = fcb.Random();
  bool end;
  const DosError e = RecordIo(fcb, record, write, end);
  fcb.SetSequential(record);
  fcb.Store();
  if (end) return ReturnByte(state, 1);
  Answer(state, function, e, 1);
}

void FileSize(Z80State& state, Fcb& fcb, uint8_t function) {
  FatVolume volume;
  DirSlot slot;
  const DosError e = Locate(fcb, volume, slot);
  if (e == DosError::None) {
    const uint32_t size = EntrySize(slot.entry);
    const uint32_t records = size / SequentialRecord + (size % SequentialRecord != 0);
    for (int i = 0; i < 3; ++i) fcb.b[0x21 + i] = static_cast<uint8_t>(records >> (8 * i));
    fcb.b[0x24] = 0;
    fcb.Store();
  }
  Answer(state, function, e);
}

// Random block transfers: HL records of the FCB's record size from the
// random record on, through the transfer address.
void BlockWrite(Z80State& state, Fcb& fcb, uint8_t function) {
  const unsigned size = fcb.RecordSize();
  const uint64_t offset = static_cast<uint64_t>(fcb.Random()) * size;
  const unsigned count = state.hl.word;
  DosError e = DosError::None;
  if (offset > 0xFFFFFFFFu) {
    e = DosError::DiskFull;
  } else if (count == 0) {
    e = Resize(fcb, static_cast<uint32_t>(offset));
  } else {
    const unsigned bytes = RoomBelowTop(dosKernel.dma, count * size);
    ReadMemory(dosKernel.dma, transfer, bytes);
    e = WriteAt(fcb, static_cast<uint32_t>(offset), bytes);
    if (e == DosError::None) fcb.SetRandom(fcb.Random() + bytes / size);
  }
  fcb.Store();
  Answer(state, function, e, 1);
}

void BlockRead(Z80State& state, Fcb& fcb, uint8_t function) {
  const unsigned size = fcb.RecordSize();
  const uint64_t offset = static_cast<uint64_t>(fcb.Random()) * size;
  const unsigned count = state.hl.word;
  const unsigned wanted = RoomBelowTop(dosKernel.dma, count * size) / size;
  uint32_t got = 0;
  DosError e = DosError::None;
  if (offset < 0xFFFFFFFFu && wanted > 0) e = ReadAt(fcb, static_cast<uint32_t>(offset), wanted * size, got);
  const unsigned records = got / size + (got % size != 0);
  if (e == DosError::None) {
    WriteMemory(dosKernel.dma, transfer, records * size);
    fcb.SetRandom(fcb.Random() + records);
  }
  fcb.Store();
  state.hl.word = static_cast<uint16_t>(e == DosError::None ? records : 0);
  if (e != DosError::None) return Answer(state, function, e, 1);
  state.af.high = records == count ? 0 : 1;
}

}  // namespace

bool FcbFunction(Z80State& state, uint8_t function) {
  switch (function) {
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x26:
    case 0x27:
    case 0x28: break;
    case 0x11: Search(state, function, true); return true;
    case 0x12: Search(state, function, false); return true;
    default: return false;
  }
  Fcb fcb;
  if (!LoadFcb(state, fcb)) {
    Answer(state, function, DosError::InvalidDrive);
    return true;
  }
  switch (function) {
    case 0x0F: Open(state, fcb, function); break;
    case 0x10: {
      FatVolume volume;
      DirSlot slot;
      Answer(state, function, Locate(fcb, volume, slot));
      break;
    }
    case 0x13: Delete(state, fcb, function); break;
    case 0x14: Sequential(state, fcb, function, false); break;
    case 0x15: Sequential(state, fcb, function, true); break;
    case 0x16: Create(state, fcb, function); break;
    case 0x17: Rename(state, fcb, function); break;
    case 0x21: Random(state, fcb, function, false); break;
    case 0x22:
    case 0x28: Random(state, fcb, function, true); break;
    case 0x23: FileSize(state, fcb, function); break;
    case 0x24:
      fcb.SetRandom(fcb.Sequential());
      fcb.Store();
      break;
    case 0x26: BlockWrite(state, fcb, function); break;
    case 0x27: BlockRead(state, fcb, function); break;
  }
  return true;
}

void AbsoluteSectors(Z80State& state, bool write) {
  const uint8_t function = write ? 0x30 : 0x2F;
  const int drive = state.hl.low;
  const unsigned count = state.hl.high;
  const uint32_t first = state.de.word;
  uint8_t sector[DiskSectorSize];
  DosError e = DiskPresent(drive) ? DosError::None : DosError::NotReady;
  if (drive >= DriveCount) e = DosError::InvalidDrive;
  if (write && e == DosError::None && diskReadOnly[drive]) e = DosError::WriteProtected;
  uint16_t at = dosKernel.dma;
  for (unsigned i = 0; i < count && e == DosError::None; ++i) {
    const unsigned room = RoomBelowTop(at, DiskSectorSize);
    if (room < DiskSectorSize) {
      e = DosError::Above64K;
      break;
    }
    if (write) {
      ReadMemory(at, sector, DiskSectorSize);
      if (!WriteDiskSector(drive, sector, first + i)) e = DosError::WriteError;
    } else {
      if (ReadDiskSector(drive, sector, first + i))
        WriteMemory(at, sector, DiskSectorSize);
      else
        e = DosError::SectorNotFound;
    }
    at = static_cast<uint16_t>(at + DiskSectorSize);
  }
  if (write && count > 0 && DiskPresent(drive) && !FlushDisk(drive) && e == DosError::None) e = DosError::WriteError;
  if (e != DosError::None) NoteFailure(function, e);
  ReturnByte(state, static_cast<uint8_t>(e));
}

void AllocationInfo(Z80State& state) {
  const int drive = state.de.low ? state.de.low - 1 : dosKernel.currentDrive;
  FatVolume volume;
  const DosError e = MountDrive(drive, volume);
  if (e != DosError::None) {
    NoteFailure(0x1B, e);
    state.af.high = 0xFF;
    return;
  }
  state.af.high = static_cast<uint8_t>(volume.sectorsPerCluster);
  state.bc.word = DiskSectorSize;
  state.de.word = static_cast<uint16_t>(volume.clusterCount);
  state.hl.word = static_cast<uint16_t>(FatFreeClusters(volume));
  state.ix.word = static_cast<uint16_t>(KernelDpbs + drive * 21);
}
