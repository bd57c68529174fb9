#include "media/fat12.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/disk.h"

namespace {

bool PowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

unsigned Word(const uint8_t* b, unsigned at) { return b[at] | b[at + 1] << 8; }

// The volume's layout from its parameters; false when they do not describe a
// FAT12 disk that the image could hold.
bool Lay(FatVolume& v, unsigned reserved, unsigned rootSectors) {
  v.firstFatSector = reserved;
  v.firstRootSector = reserved + v.fatCount * v.sectorsPerFat;
  v.firstDataSector = v.firstRootSector + rootSectors;
  if (v.firstDataSector >= v.totalSectors) return false;
  v.clusterCount = (v.totalSectors - v.firstDataSector) / v.sectorsPerCluster;
  // The FAT must hold an entry for every cluster; a short one limits them.
  const unsigned fatEntries = v.sectorsPerFat * FatSectorSize * 2 / 3;
  if (fatEntries < 3) return false;
  v.clusterCount = std::min({v.clusterCount, fatEntries - 2, FatMaxClusters});
  return v.clusterCount > 0;
}

bool ReadBootParameters(FatVolume& v, const uint8_t* b) {
  const unsigned sectorSize = Word(b, 0x0B);
  const unsigned reserved = Word(b, 0x0E);
  v.sectorsPerCluster = b[0x0D];
  v.fatCount = b[0x10];
  v.rootEntries = Word(b, 0x11);
  v.totalSectors = Word(b, 0x13);
  if (v.totalSectors == 0) v.totalSectors = Word(b, 0x20) | Word(b, 0x22) << 16;
  v.media = b[0x15];
  v.sectorsPerFat = Word(b, 0x16);
  if (sectorSize != FatSectorSize || !PowerOfTwo(v.sectorsPerCluster) || v.sectorsPerCluster > 64) return false;
  if (reserved < 1 || v.fatCount < 1 || v.fatCount > 2 || v.rootEntries == 0 || v.rootEntries > 1024) return false;
  if (v.sectorsPerFat < 1 || v.sectorsPerFat > FatMaxFatSectors || v.media < 0xF0) return false;
  return Lay(v, reserved, (v.rootEntries * FatEntrySize + FatSectorSize - 1) / FatSectorSize);
}

// Old disks carry no parameters: the media byte at the start of the FAT
// names a standard geometry.
bool ReadMediaGeometry(FatVolume& v, uint8_t media) {
  if (media < 0xF8) return false;
  const DiskGeometry& g = DiskGeometryTable[media - 0xF8];
  v.media = media;
  v.sectorsPerCluster = g.sectorsPerCluster;
  v.fatCount = 2;
  v.rootEntries = g.rootEntries;
  v.totalSectors = g.totalSectors;
  v.sectorsPerFat = g.sectorsPerFat;
  return Lay(v, 1, g.rootEntries * FatEntrySize / FatSectorSize);
}

uint32_t ClusterBytes(const FatVolume& v) { return v.sectorsPerCluster * FatSectorSize; }

// The clusters of a chain, in order; BadFat for a broken chain or a loop.
DosError Chain(const FatVolume& v, unsigned first, std::vector<unsigned>& chain) {
  chain.clear();
  if (first == 0) return DosError::None;
  if (!FatClusterInRange(v, first)) return DosError::BadFat;
  unsigned cluster = first;
  for (;;) {
    if (chain.size() >= v.clusterCount) return DosError::BadFat;  // longer than the disk: a loop
    chain.push_back(cluster);
    unsigned next;
    bool end;
    if (DosError e = FatNext(v, cluster, next, end); e != DosError::None) return e;
    if (end) return DosError::None;
    cluster = next;
  }
}

// Writes [from, to) of the file's bytes over its chain; data null writes zeros.
DosError WriteSpan(FatVolume& v, const std::vector<unsigned>& chain, uint64_t from, uint64_t to, const uint8_t* data) {
  uint8_t buffer[FatSectorSize];
  uint64_t at = from;
  while (at < to) {
    const uint64_t sectorIndex = at / FatSectorSize;
    const unsigned clusterIndex = static_cast<unsigned>(sectorIndex / v.sectorsPerCluster);
    if (clusterIndex >= chain.size()) return DosError::Internal;
    const uint32_t sector =
        FatClusterSector(v, chain[clusterIndex]) + static_cast<uint32_t>(sectorIndex % v.sectorsPerCluster);
    const unsigned inSector = static_cast<unsigned>(at % FatSectorSize);
    const unsigned count = static_cast<unsigned>(std::min<uint64_t>(FatSectorSize - inSector, to - at));
    if (count < FatSectorSize)
      if (DosError e = FatReadSector(v, sector, buffer); e != DosError::None) return e;
    if (data)
      std::memcpy(buffer + inSector, data + (at - from), count);
    else
      std::memset(buffer + inSector, 0, count);
    if (DosError e = FatWriteSector(v, sector, buffer); e != DosError::None) return e;
    at += count;
  }
  return DosError::None;
}

bool FindFree(const FatVolume& v, unsigned& from) {
  for (; from < v.clusterCount + 2; ++from)
    if (FatGet(v, from) == 0) return true;
  return false;
}

}  // namespace

DosError FatReadSector(const FatVolume& v, uint32_t sector, uint8_t* buffer) {
  if (v.cacheValid && v.cachedSector == sector) {
    std::memcpy(buffer, v.cache, FatSectorSize);
    return DosError::None;
  }
  if (v.totalSectors && sector >= v.totalSectors) return DosError::SectorNotFound;
  if (!v.device.read || !v.device.read(v.device.context, sector, v.cache)) {
    v.cacheValid = false;
    return DosError::DiskError;
  }
  v.cacheValid = true;
  v.cachedSector = sector;
  std::memcpy(buffer, v.cache, FatSectorSize);
  return DosError::None;
}

DosError FatWriteSector(const FatVolume& v, uint32_t sector, const uint8_t* buffer) {
  if (!v.device.writable || !v.device.write) return DosError::WriteProtected;
  if (sector >= v.totalSectors) return DosError::SectorNotFound;
  v.cacheValid = false;
  if (!v.device.write(v.device.context, sector, buffer)) return DosError::WriteError;
  std::memcpy(v.cache, buffer, FatSectorSize);
  v.cachedSector = sector;
  v.cacheValid = true;
  return DosError::None;
}

DosError FatMount(FatVolume& v, const SectorDevice& device) {
  v = FatVolume{};
  v.device = device;
  uint8_t boot[FatSectorSize];
  if (DosError e = FatReadSector(v, 0, boot); e != DosError::None) return DosError::NotReady;
  if (!ReadBootParameters(v, boot)) {
    uint8_t first[FatSectorSize];
    if (FatReadSector(v, 1, first) != DosError::None || !ReadMediaGeometry(v, first[0])) return DosError::NotDosDisk;
  }
  for (unsigned i = 0; i < v.sectorsPerFat; ++i)
    if (FatReadSector(v, v.firstFatSector + i, v.fat + i * FatSectorSize) != DosError::None) return DosError::DiskError;
  return DosError::None;
}

DosError FatFlush(FatVolume& v) {
  if (!v.fatDirty) return DosError::None;
  for (unsigned copy = 0; copy < v.fatCount; ++copy)
    for (unsigned i = 0; i < v.sectorsPerFat; ++i)
      if (DosError e = FatWriteSector(v, v.firstFatSector + copy * v.sectorsPerFat + i, v.fat + i * FatSectorSize);
          e != DosError::None)
        return e;
  v.fatDirty = false;
  return DosError::None;
}

bool FatClusterInRange(const FatVolume& v, unsigned cluster) { return cluster >= 2 && cluster < v.clusterCount + 2; }

unsigned FatGet(const FatVolume& v, unsigned cluster) {
  const unsigned at = cluster * 3 / 2;
  const unsigned pair = v.fat[at] | v.fat[at + 1] << 8;
  return cluster & 1 ? pair >> 4 : pair & 0xFFF;
}

void FatSet(FatVolume& v, unsigned cluster, unsigned value) {
  const unsigned at = cluster * 3 / 2;
  value &= 0xFFF;
  if (cluster & 1) {
    v.fat[at] = static_cast<uint8_t>((v.fat[at] & 0x0F) | (value << 4 & 0xF0));
    v.fat[at + 1] = static_cast<uint8_t>(value >> 4);
  } else {
    v.fat[at] = static_cast<uint8_t>(value);
    v.fat[at + 1] = static_cast<uint8_t>((v.fat[at + 1] & 0xF0) | (value >> 8));
  }
  v.fatDirty = true;
}

unsigned FatFreeClusters(const FatVolume& v) {
  unsigned free = 0;
  for (unsigned c = 2; c < v.clusterCount + 2; ++c) free += FatGet(v, c) == 0;
  return free;
}

DosError FatNext(const FatVolume& v, unsigned cluster, unsigned& next, bool& end) {
  const unsigned value = FatGet(v, cluster);
  end = value >= 0xFF8;
  next = value;
  if (!end && !FatClusterInRange(v, value)) return DosError::BadFat;
  return DosError::None;
}

uint32_t FatClusterSector(const FatVolume& v, unsigned cluster) {
  return v.firstDataSector + (cluster - 2) * v.sectorsPerCluster;
}

DosError DirSlotAt(const FatVolume& v, unsigned dir, unsigned index, DirSlot& slot) {
  constexpr unsigned PerSector = FatSectorSize / FatEntrySize;
  slot.dir = dir;
  slot.index = index;
  slot.offset = index % PerSector * FatEntrySize;
  if (dir == 0) {
    if (index >= v.rootEntries) return DosError::EndOfFile;
    slot.sector = v.firstRootSector + index / PerSector;
  } else {
    const unsigned perCluster = PerSector * v.sectorsPerCluster;
    if (!FatClusterInRange(v, dir) || index / perCluster >= v.clusterCount) return DosError::BadFat;
    unsigned cluster = dir;
    for (unsigned i = index / perCluster; i > 0; --i) {
      unsigned next;
      bool end;
      if (DosError e = FatNext(v, cluster, next, end); e != DosError::None) return e;
      if (end) return DosError::EndOfFile;
      cluster = next;
    }
    // A chain that loops is caught by the callers' bound on index.
    slot.sector = FatClusterSector(v, cluster) + index % perCluster / PerSector;
  }
  uint8_t buffer[FatSectorSize];
  if (DosError e = FatReadSector(v, slot.sector, buffer); e != DosError::None) return e;
  std::memcpy(slot.entry, buffer + slot.offset, FatEntrySize);
  return DosError::None;
}

DosError DirScan(const FatVolume& v, unsigned dir, bool all, bool (*visit)(void*, const DirSlot&), void* context,
                 bool* found) {
  constexpr unsigned PerSector = FatSectorSize / FatEntrySize;
  if (found) *found = false;
  if (dir != 0 && !FatClusterInRange(v, dir)) return DosError::BadFat;
  unsigned cluster = dir, clustersSeen = 1;
  const unsigned perCluster = dir == 0 ? v.rootEntries : PerSector * v.sectorsPerCluster;
  uint8_t buffer[FatSectorSize];
  DirSlot slot;
  slot.dir = dir;
  for (unsigned index = 0;; ++index) {
    const unsigned within = index % perCluster;
    if (index > 0 && within == 0) {
      if (dir == 0) return DosError::None;
      unsigned next;
      bool end;
      if (DosError e = FatNext(v, cluster, next, end); e != DosError::None) return e;
      if (end) return DosError::None;
      if (++clustersSeen > v.clusterCount) return DosError::BadFat;
      cluster = next;
    }
    slot.index = index;
    slot.offset = within % PerSector * FatEntrySize;
    slot.sector = dir == 0 ? v.firstRootSector + within / PerSector : FatClusterSector(v, cluster) + within / PerSector;
    if (DosError e = FatReadSector(v, slot.sector, buffer); e != DosError::None) return e;
    std::memcpy(slot.entry, buffer + slot.offset, FatEntrySize);
    if (visit(context, slot)) {
      if (found) *found = true;
      return DosError::None;
    }
    if (!all && EntryEnd(slot.entry)) return DosError::None;
  }
}

DosError DirWriteSlot(const FatVolume& v, const DirSlot& slot) {
  uint8_t buffer[FatSectorSize];
  if (DosError e = FatReadSector(v, slot.sector, buffer); e != DosError::None) return e;
  std::memcpy(buffer + slot.offset, slot.entry, FatEntrySize);
  return FatWriteSector(v, slot.sector, buffer);
}

DosError AllocateDirectory(FatVolume& v, unsigned& cluster) {
  if (!v.device.writable) return DosError::WriteProtected;
  unsigned found = 2;
  if (!FindFree(v, found)) return DosError::DiskFull;
  uint8_t zero[FatSectorSize] = {};
  for (unsigned i = 0; i < v.sectorsPerCluster; ++i)
    if (DosError e = FatWriteSector(v, FatClusterSector(v, found) + i, zero); e != DosError::None) return e;
  FatSet(v, found, 0xFFF);
  cluster = found;
  return DosError::None;
}

DosError DirGrow(FatVolume& v, unsigned dir) {
  if (dir == 0) return DosError::RootFull;
  std::vector<unsigned> chain;
  if (DosError e = Chain(v, dir, chain); e != DosError::None) return e;
  unsigned added;
  if (DosError e = AllocateDirectory(v, added); e != DosError::None) return e;
  FatSet(v, chain.back(), added);
  return DosError::None;
}

void SetEntryCluster(uint8_t* e, unsigned cluster) {
  e[26] = static_cast<uint8_t>(cluster);
  e[27] = static_cast<uint8_t>(cluster >> 8);
}

void SetEntrySize(uint8_t* e, uint32_t size) {
  for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<uint8_t>(size >> (8 * i));
}

bool EntryFree(const uint8_t* e) { return e[0] == 0x00 || e[0] == 0xE5; }
bool EntryEnd(const uint8_t* e) { return e[0] == 0x00; }
bool EntryVisible(const uint8_t* e) { return !EntryFree(e) && (e[11] & 0x0F) != 0x0F && !(e[11] & AttrVolume); }

bool NameMatches(const uint8_t* name, const uint8_t* pattern) {
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] == '?') continue;
    uint8_t a = name[i], b = pattern[i];
    if (a >= 'a' && a <= 'z') a = static_cast<uint8_t>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool FatSizeFits(const FatVolume& v, uint32_t size) {
  return size <= static_cast<uint64_t>(v.clusterCount) * ClusterBytes(v);
}

DosError FileRead(const FatVolume& v, unsigned first, uint32_t size, uint32_t offset, uint8_t* out, uint32_t length,
                  uint32_t& got) {
  got = 0;
  if (offset >= size || length == 0) return DosError::None;
  length = std::min(length, size - offset);
  std::vector<unsigned> chain;
  if (DosError e = Chain(v, first, chain); e != DosError::None) return e;
  if (static_cast<uint64_t>(chain.size()) * ClusterBytes(v) < size) return DosError::BadFat;
  uint8_t buffer[FatSectorSize];
  uint32_t at = offset;
  while (got < length) {
    const uint32_t sectorIndex = at / FatSectorSize;
    const unsigned cluster = chain[sectorIndex / v.sectorsPerCluster];
    const uint32_t sector = FatClusterSector(v, cluster) + sectorIndex % v.sectorsPerCluster;
    if (DosError e = FatReadSector(v, sector, buffer); e != DosError::None) return e;
    const unsigned inSector = at % FatSectorSize;
    const uint32_t count = std::min<uint32_t>(FatSectorSize - inSector, length - got);
    std::memcpy(out + got, buffer + inSector, count);
    got += count;
    at += count;
  }
  return DosError::None;
}

DosError FileWrite(FatVolume& v, unsigned& first, uint32_t& size, uint32_t offset, const uint8_t* data,
                   uint32_t length) {
  if (!v.device.writable) return DosError::WriteProtected;
  const uint64_t end = static_cast<uint64_t>(offset) + length;
  const uint64_t newSize = std::max<uint64_t>(size, end);
  const uint64_t diskBytes = static_cast<uint64_t>(v.clusterCount) * ClusterBytes(v);
  if (newSize > diskBytes) return DosError::DiskFull;
  std::vector<unsigned> chain;
  if (DosError e = Chain(v, first, chain); e != DosError::None) return e;
  const size_t need = static_cast<size_t>((newSize + ClusterBytes(v) - 1) / ClusterBytes(v));
  if (need > chain.size()) {
    if (FatFreeClusters(v) < need - chain.size()) return DosError::DiskFull;
    unsigned from = 2;
    while (chain.size() < need) {
      FindFree(v, from);
      FatSet(v, from, 0xFFF);
      if (chain.empty())
        first = from;
      else
        FatSet(v, chain.back(), from);
      chain.push_back(from);
    }
  }
  if (offset > size)
    if (DosError e = WriteSpan(v, chain, size, offset, nullptr); e != DosError::None) return e;
  if (DosError e = WriteSpan(v, chain, offset, end, data); e != DosError::None) return e;
  size = static_cast<uint32_t>(newSize);
  return DosError::None;
}

DosError FileTruncate(FatVolume& v, unsigned& first, uint32_t newSize) {
  if (!v.device.writable) return DosError::WriteProtected;
  std::vector<unsigned> chain;
  if (DosError e = Chain(v, first, chain); e != DosError::None) return e;
  const size_t keep = (static_cast<uint64_t>(newSize) + ClusterBytes(v) - 1) / ClusterBytes(v);
  if (keep >= chain.size()) return DosError::None;
  for (size_t i = keep; i < chain.size(); ++i) FatSet(v, chain[i], 0);
  if (keep == 0)
    first = 0;
  else
    FatSet(v, chain[keep - 1], 0xFFF);
  return DosError::None;
}

DosError FreeChain(FatVolume& v, unsigned first) {
  std::vector<unsigned> chain;
  if (DosError e = Chain(v, first, chain); e != DosError::None) return e;
  for (unsigned c : chain) FatSet(v, c, 0);
  return DosError::None;
}

const char* DosErrorName(DosError error) {
  switch (error) {
    case DosError::None: return "no error";
    case DosError::WriteError: return "write error";
    case DosError::DiskError: return "disk error";
    case DosError::NotReady: return "not ready";
    case DosError::DataError: return "data error";
    case DosError::SectorNotFound: return "sector not found";
    case DosError::WriteProtected: return "write protected";
    case DosError::NotDosDisk: return "not a DOS disk";
    case DosError::BadFat: return "bad FAT";
    case DosError::Internal: return "internal error";
    case DosError::NoMemory: return "not enough memory";
    case DosError::UnknownFunction: return "invalid MSX-DOS call";
    case DosError::InvalidDrive: return "invalid drive";
    case DosError::InvalidFilename: return "invalid filename";
    case DosError::InvalidPath: return "invalid pathname";
    case DosError::PathTooLong: return "pathname too long";
    case DosError::FileNotFound: return "file not found";
    case DosError::DirectoryNotFound: return "directory not found";
    case DosError::RootFull: return "root directory full";
    case DosError::DiskFull: return "disk full";
    case DosError::Duplicate: return "duplicate filename";
    case DosError::InvalidMove: return "invalid directory move";
    case DosError::ReadOnly: return "read only file";
    case DosError::DirectoryNotEmpty: return "directory not empty";
    case DosError::InvalidAttributes: return "invalid attributes";
    case DosError::DotEntry: return "invalid . or .. operation";
    case DosError::SystemFileExists: return "system file exists";
    case DosError::DirectoryExists: return "directory exists";
    case DosError::FileExists: return "file exists";
    case DosError::FileInUse: return "file already in use";
    case DosError::Above64K: return "cannot transfer above 64K";
    case DosError::AllocationError: return "file allocation error";
    case DosError::EndOfFile: return "end of file";
    case DosError::AccessViolation: return "file access violation";
    case DosError::NoHandles: return "no spare file handles";
    case DosError::InvalidProcess: return "invalid process id";
    case DosError::InvalidHandle: return "invalid file handle";
    case DosError::HandleNotOpen: return "file handle not open";
    case DosError::InvalidDevice: return "invalid device operation";
    case DosError::InvalidEnvironment: return "invalid environment string";
    case DosError::EnvironmentTooLong: return "environment string too long";
    case DosError::InvalidDate: return "invalid date";
    case DosError::InvalidTime: return "invalid time";
    case DosError::InvalidSubFunction: return "invalid sub-function number";
  }
  return "unknown error";
}
