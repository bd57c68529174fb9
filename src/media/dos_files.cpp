#include "media/dos_files.h"

#include <cstring>

#include "devices/rtc.h"
#include "media/disk.h"

namespace {

bool ReadDriveSector(void* context, uint32_t sector, uint8_t* buffer) {
  return ReadDiskSector(static_cast<int>(reinterpret_cast<intptr_t>(context)), buffer, sector);
}

bool WriteDriveSector(void* context, uint32_t sector, const uint8_t* buffer) {
  return WriteDiskSector(static_cast<int>(reinterpret_cast<intptr_t>(context)), buffer, sector);
}

struct Search {
  const uint8_t* pattern;
  uint8_t allowed;
  unsigned from;
  DirSlot* slot;
};

bool Matches(void* context, const DirSlot& slot) {
  auto& s = *static_cast<Search*>(context);
  if (slot.index < s.from || !EntryVisible(slot.entry)) return false;
  if (slot.entry[11] & (AttrHidden | AttrSystem | AttrDirectory) & ~s.allowed) return false;
  if (!NameMatches(slot.entry, s.pattern)) return false;
  *s.slot = slot;
  return true;
}

bool Free(void* context, const DirSlot& slot) {
  if (!EntryFree(slot.entry)) return false;
  *static_cast<DirSlot*>(context) = slot;
  return true;
}

void Stamp(uint8_t* e) {
  uint16_t date, time;
  DosNow(date, time);
  e[22] = static_cast<uint8_t>(time);
  e[23] = static_cast<uint8_t>(time >> 8);
  e[24] = static_cast<uint8_t>(date);
  e[25] = static_cast<uint8_t>(date >> 8);
}

}  // namespace

DosError MountDrive(int drive, FatVolume& volume) {
  if (drive < 0 || drive >= DriveCount) return DosError::InvalidDrive;
  if (!DiskPresent(drive)) return DosError::NotReady;
  SectorDevice device;
  device.context = reinterpret_cast<void*>(static_cast<intptr_t>(drive));
  device.read = ReadDriveSector;
  device.write = WriteDriveSector;
  device.writable = !diskReadOnly[drive];
  return FatMount(volume, device);
}

DosError FinishDrive(int drive, FatVolume& volume) {
  const DosError e = FatFlush(volume);
  if (volume.device.writable && !FlushDisk(drive) && e == DosError::None) return DosError::WriteError;
  return e;
}

DosError FindEntry(const FatVolume& volume, unsigned dir, const uint8_t* pattern, unsigned from, uint8_t allowed,
                   DirSlot& slot) {
  Search search{pattern, allowed, from, &slot};
  bool found = false;
  if (DosError e = DirScan(volume, dir, false, Matches, &search, &found); e != DosError::None) return e;
  return found ? DosError::None : DosError::FileNotFound;
}

DosError FreeSlot(FatVolume& volume, unsigned dir, DirSlot& slot) {
  bool found = false;
  if (DosError e = DirScan(volume, dir, true, Free, &slot, &found); e != DosError::None) return e;
  if (found) return DosError::None;
  if (DosError e = DirGrow(volume, dir); e != DosError::None) return e;
  if (DosError e = DirScan(volume, dir, true, Free, &slot, &found); e != DosError::None) return e;
  return found ? DosError::None : DosError::Internal;
}

DosError CreateEntry(FatVolume& volume, unsigned dir, const uint8_t* name, uint8_t attributes, DirSlot& slot) {
  if (!volume.device.writable) return DosError::WriteProtected;
  if (DosError e = FreeSlot(volume, dir, slot); e != DosError::None) return e;
  std::memset(slot.entry, 0, FatEntrySize);
  std::memcpy(slot.entry, name, 11);
  slot.entry[11] = attributes;
  Stamp(slot.entry);
  return DirWriteSlot(volume, slot);
}

DosError DeleteEntry(FatVolume& volume, DirSlot& slot) {
  if (!volume.device.writable) return DosError::WriteProtected;
  if (DosError e = FreeChain(volume, EntryCluster(slot.entry)); e != DosError::None) return e;
  slot.entry[0] = 0xE5;
  return DirWriteSlot(volume, slot);
}

DosError UpdateEntry(FatVolume& volume, DirSlot& slot, unsigned firstCluster, uint32_t size) {
  SetEntryCluster(slot.entry, firstCluster);
  SetEntrySize(slot.entry, size);
  slot.entry[11] |= AttrArchive;
  Stamp(slot.entry);
  return DirWriteSlot(volume, slot);
}

void RenamedName(const uint8_t* old, const uint8_t* pattern, uint8_t* result) {
  for (int i = 0; i < 11; ++i) result[i] = pattern[i] == '?' ? old[i] : pattern[i];
}

bool ValidName(const uint8_t* name) {
  static const char Refused[] = "\"*+,./:;<=>?[\\]|";
  if (name[0] == ' ' || name[0] == 0xE5 || name[0] == 0x00) return false;
  for (int i = 0; i < 11; ++i) {
    const uint8_t c = name[i];
    if (c < 0x20 || std::strchr(Refused, c)) return false;
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

DosTime DosClock() {
  // The time block, whatever block the program left selected.
  const uint8_t savedMode = rtcMode;
  rtcMode = static_cast<uint8_t>(rtcMode & ~3);
  auto reg = [](int r) { return RtcRead(r) & 0x0F; };
  DosTime t;
  t.second = reg(0) + 10 * reg(1);
  t.minute = reg(2) + 10 * reg(3);
  t.hour = reg(4) + 10 * (reg(5) & 3);
  t.day = reg(7) + 10 * reg(8);
  t.month = reg(9) + 10 * reg(10);
  t.year = 1980 + reg(11) + 10 * reg(12);
  rtcMode = savedMode;
  return t;
}

void DosNow(uint16_t& date, uint16_t& time) {
  const DosTime t = DosClock();
  date = static_cast<uint16_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
  time = static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
}
