// The disk driver entries PHYDIO, DSKCHG, GETDPB, DSKFMT and DRVSTP on disk images.
#include <cstring>

#include "devices/ppi.h"
#include "media/bios_traps.h"
#include "media/disk.h"
#include "memory/memory.h"
#include "support/log.h"

namespace {

uint8_t sectorBuffer[DiskSectorSize];

// Consecutive 1 bits of value counted from bit 0.
int LowOnes(unsigned value) {
  int count = 0;
  while (value & 1) {
    ++count;
    value >>= 1;
  }
  return count;
}

bool PowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

void WriteWord(uint16_t address, unsigned value) {
  MemoryWrite(address, static_cast<uint8_t>(value));
  MemoryWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

// Sectors that the media byte's geometry allows; for a media byte outside the
// table the image's own size.
long SectorLimit(int drive, uint8_t media) {
  if (media >= 0xF8) return DiskGeometryTable[media - 0xF8].totalSectors;
  return DiskImageSectors(drive);
}

}  // namespace

void DiskPhysicalIo(Z80State& state) {
  const bool writing = state.af.low & FlagC;
  const int drive = state.af.high;
  const unsigned count = state.bc.high;
  const uint16_t first = state.de.word;
  const uint16_t address = state.hl.word;
  Log(LogChannel::Media, LogLevel::Trace, "%s DISK %c: %d sectors starting from %04Xh [buffer at %04Xh]\n",
      writing ? "WRITE" : "READ", 'A' + drive, count, first, address);
  state.interruptState |= Iff1Bit;
  if (!DiskPresent(drive)) return TrapFail(state, DiskErrorNotReady);
  // An image whose size cannot be told is no disk at all.
  const long limit = SectorLimit(drive, state.bc.low);
  if (limit < 0) return TrapFail(state, DiskErrorNotReady);
  if (static_cast<long>(first) + static_cast<long>(count) > limit) return TrapFail(state, DiskErrorRecordNotFound);

  unsigned moved = count;
  if (address + count * DiskSectorSize > 0x10000) moved = (0x10000 - address) / DiskSectorSize;

  const uint8_t savedPrimary = primarySlotRegister;
  const uint8_t savedSubslot = subslotRegister;
  PpiPortWrite(0, 0xFF);
  SetSubslotRegister(0xAA);
  uint8_t error = 0xFF;
  unsigned remaining = count;
  uint32_t at = address;
  for (unsigned i = 0; i < moved; ++i, at += DiskSectorSize) {
    const uint32_t sector = first + i;
    if (writing) {
      for (int j = 0; j < DiskSectorSize; ++j) sectorBuffer[j] = MemoryRead(static_cast<uint16_t>(at + j));
      if (!WriteDiskSector(drive, sectorBuffer, sector)) {
        error = DiskErrorWriteFault;
        break;
      }
    } else {
      if (!ReadDiskSector(drive, sectorBuffer, sector)) {
        error = DiskErrorData;
        break;
      }
      for (int j = 0; j < DiskSectorSize; ++j) MemoryWrite(static_cast<uint16_t>(at + j), sectorBuffer[j]);
    }
    --remaining;
  }
  SetSubslotRegister(savedSubslot);
  PpiPortWrite(0, savedPrimary);

  // Written sectors must be in the image file before the program goes on.
  if (writing && remaining != count && !FlushDisk(drive) && error == 0xFF) error = DiskErrorWriteFault;
  state.bc.high = static_cast<uint8_t>(remaining);
  if (error != 0xFF) return TrapFail(state, error);
  TrapSucceed(state);
}

void DiskGetParameterBlock(Z80State& state) {
  const int drive = state.af.high;
  if (!DiskPresent(drive)) return TrapFail(state, DiskErrorNotReady);
  uint8_t* b = sectorBuffer;
  if (!ReadDiskSector(drive, b, 0)) return TrapFail(state, DiskErrorOther);

  const unsigned sectorSize = b[0x0B] | b[0x0C] << 8;
  const unsigned perCluster = b[0x0D];
  // Sizes that are not powers of two have no masks and shifts.
  if (sectorSize < 32 || !PowerOfTwo(sectorSize) || !PowerOfTwo(perCluster)) return TrapFail(state, DiskErrorOther);
  const unsigned reserved = b[0x0E] | b[0x0F] << 8;
  const unsigned fats = b[0x10];
  const unsigned rootEntries = b[0x11];
  const unsigned total = b[0x13] | b[0x14] << 8;
  const unsigned fatSize = b[0x16] | b[0x17] << 8;
  const unsigned directoryMask = (sectorSize / 32 - 1) & 0xFF;
  const unsigned clusterMask = perCluster - 1;
  const unsigned firstDirectory = reserved + fats * fatSize;
  const unsigned firstData = firstDirectory + rootEntries * 32 / sectorSize;
  const int highestCluster = (static_cast<int>(total) - static_cast<int>(firstData)) / static_cast<int>(perCluster);

  const uint16_t hl = state.hl.word;
  auto at = [hl](unsigned offset) { return static_cast<uint16_t>(hl + offset); };
  MemoryWrite(at(1), b[0x15]);
  MemoryWrite(at(2), b[0x0B]);
  MemoryWrite(at(3), b[0x0C]);
  MemoryWrite(at(4), static_cast<uint8_t>(directoryMask));
  MemoryWrite(at(5), static_cast<uint8_t>(LowOnes(directoryMask)));
  MemoryWrite(at(6), static_cast<uint8_t>(clusterMask));
  MemoryWrite(at(7), static_cast<uint8_t>(LowOnes(clusterMask) + 1));
  MemoryWrite(at(8), b[0x0E]);
  MemoryWrite(at(9), b[0x0F]);
  MemoryWrite(at(10), b[0x10]);
  MemoryWrite(at(11), b[0x11]);
  WriteWord(at(12), firstData);
  WriteWord(at(14), static_cast<unsigned>(highestCluster));
  MemoryWrite(at(16), b[0x16]);
  WriteWord(at(17), firstDirectory);
  TrapSucceed(state);
}

void DiskCheckChange(Z80State& state) {
  const int drive = state.af.high;
  Log(LogChannel::Media, LogLevel::Trace, "CHECK DISK %c\n", 'A' + drive);
  state.interruptState |= Iff1Bit;
  if (!DiskPresent(drive)) return TrapFail(state, DiskErrorNotReady);
  state.bc.high = 0;
  TrapSucceed(state);
  DiskGetParameterBlock(state);
}

void DiskFormat(Z80State& state) {
  state.interruptState |= Iff1Bit;
  const uint8_t choice = state.af.high;
  if (choice != 1 && choice != 2) return TrapFail(state, DiskErrorOther);
  const int drive = state.de.high;
  if (!DiskPresent(drive)) return TrapFail(state, DiskErrorNotReady);
  const uint8_t media = static_cast<uint8_t>(0xFA - choice);
  const DiskGeometry& g = DiskGeometryTable[media - 0xF8];

  uint8_t* t = BootSectorTemplate;
  std::memcpy(t + 0x03, "Vexadisk", 8);
  t[0x0D] = g.sectorsPerCluster;
  t[0x11] = g.rootEntries;
  t[0x12] = 0;
  t[0x13] = static_cast<uint8_t>(g.totalSectors);
  t[0x14] = static_cast<uint8_t>(g.totalSectors >> 8);
  t[0x15] = media;
  t[0x16] = g.sectorsPerFat;
  t[0x17] = 0;
  t[0x18] = g.sectorsPerTrack;
  t[0x19] = 0;
  t[0x1A] = g.heads;
  t[0x1B] = 0;
  if (!WriteDiskSector(drive, t, 0)) return TrapFail(state, DiskErrorWriteProtected);

  uint32_t sector = 1;
  bool ok = true;
  uint8_t* b = sectorBuffer;
  for (int fat = 0; fat < 2 && ok; ++fat) {
    for (unsigned i = 0; i < g.sectorsPerFat && ok; ++i) {
      std::memset(b, 0, DiskSectorSize);
      if (i == 0) {
        b[0] = media;
        b[1] = 0xFF;
        b[2] = 0xFF;
      }
      ok = WriteDiskSector(drive, b, sector++);
    }
  }
  const unsigned directorySectors = g.rootEntries / 16;
  std::memset(b, 0, DiskSectorSize);
  for (unsigned i = 0; i < directorySectors && ok; ++i) ok = WriteDiskSector(drive, b, sector++);
  std::memset(b, 0xFF, DiskSectorSize);
  while (sector < g.totalSectors && ok) ok = WriteDiskSector(drive, b, sector++);
  if (!FlushDisk(drive)) ok = false;
  if (!ok) return TrapFail(state, DiskErrorWriteFault);
  TrapSucceed(state);
}

void DiskStopDrives(Z80State&) {}
