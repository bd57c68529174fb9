// A FAT12 file system on 512-byte sectors: the boot sector's parameters, the
// FAT, directories (the root and sub-directories) and file data. Every value
// read from the disk is checked before it is used, so a damaged disk (a FAT
// loop, a cluster out of range, an entry past the end, a short image) gives a
// DosError, never a read or write outside the disk or the caller's buffers.
#pragma once
#include <cstdint>

#include "media/dos_errors.h"

constexpr unsigned FatSectorSize = 512;
constexpr unsigned FatEntrySize = 32;
constexpr unsigned FatMaxFatSectors = 12;  // 4084 clusters of 12 bits
constexpr unsigned FatMaxClusters = 4084;

// Whole-sector access to one disk. read/write return false when the sector
// could not be moved; writable is false for a write-protected disk.
struct SectorDevice {
  void* context = nullptr;
  bool (*read)(void* context, uint32_t sector, uint8_t* buffer) = nullptr;
  bool (*write)(void* context, uint32_t sector, const uint8_t* buffer) = nullptr;
  bool writable = false;
};

struct FatVolume {
  SectorDevice device;
  uint8_t media = 0;
  unsigned sectorsPerCluster = 0;
  unsigned fatCount = 0;
  unsigned sectorsPerFat = 0;
  unsigned firstFatSector = 0;
  unsigned rootEntries = 0;
  unsigned firstRootSector = 0;
  unsigned firstDataSector = 0;
  unsigned totalSectors = 0;
  unsigned clusterCount = 0;  // data clusters: numbers 2 .. clusterCount + 1
  bool fatDirty = false;
  uint8_t fat[FatMaxFatSectors * FatSectorSize];  // the first copy
  // The last sector read or written, so that a directory scan reads each
  // sector once.
  mutable bool cacheValid = false;
  mutable uint32_t cachedSector = 0;
  mutable uint8_t cache[FatSectorSize];
};

// Reads the boot sector and the first FAT. A boot sector without sound
// parameters falls back to the media byte of the FAT and the standard
// geometry of that media.
DosError FatMount(FatVolume& volume, const SectorDevice& device);
// Writes the FAT to every copy when it changed.
DosError FatFlush(FatVolume& volume);

// A FAT entry (0 free, 0xFF8-0xFFF end of chain). cluster must be in range.
unsigned FatGet(const FatVolume& volume, unsigned cluster);
void FatSet(FatVolume& volume, unsigned cluster, unsigned value);
bool FatClusterInRange(const FatVolume& volume, unsigned cluster);
unsigned FatFreeClusters(const FatVolume& volume);
// The cluster after `cluster` in a chain: BadFat when the entry is free, bad
// or out of range; `end` is set at the end of the chain.
DosError FatNext(const FatVolume& volume, unsigned cluster, unsigned& next, bool& end);
uint32_t FatClusterSector(const FatVolume& volume, unsigned cluster);

DosError FatReadSector(const FatVolume& volume, uint32_t sector, uint8_t* buffer);
DosError FatWriteSector(const FatVolume& volume, uint32_t sector, const uint8_t* buffer);

// One 32-byte directory entry and where it lives. dir 0 is the root; any
// other number is the first cluster of a sub-directory.
struct DirSlot {
  unsigned dir = 0;
  unsigned index = 0;
  uint32_t sector = 0;
  unsigned offset = 0;
  uint8_t entry[FatEntrySize] = {};
};

// Reads slot `index` of the directory; EndOfFile past its last slot.
DosError DirSlotAt(const FatVolume& volume, unsigned dir, unsigned index, DirSlot& slot);
// Visits every slot of a directory in order until visit returns true
// (found is then set) or the directory ends (a never-used slot, once
// visited, ends it too unless all is set). A looping sub-directory chain is BadFat.
DosError DirScan(const FatVolume& volume, unsigned dir, bool all, bool (*visit)(void* context, const DirSlot& slot),
                 void* context, bool* found = nullptr);
DosError DirWriteSlot(const FatVolume& volume, const DirSlot& slot);
// Adds a cluster to a sub-directory that has no free slot (zeroed).
DosError DirGrow(FatVolume& volume, unsigned dir);

// Entry fields.
constexpr uint8_t AttrReadOnly = 0x01, AttrHidden = 0x02, AttrSystem = 0x04, AttrVolume = 0x08, AttrDirectory = 0x10,
                  AttrArchive = 0x20;
inline unsigned EntryCluster(const uint8_t* e) { return e[26] | e[27] << 8; }
inline uint32_t EntrySize(const uint8_t* e) {
  return static_cast<uint32_t>(e[28] | e[29] << 8 | e[30] << 16) | static_cast<uint32_t>(e[31]) << 24;
}
void SetEntryCluster(uint8_t* e, unsigned cluster);
void SetEntrySize(uint8_t* e, uint32_t size);
bool EntryFree(const uint8_t* e);  // deleted or never used
bool EntryEnd(const uint8_t* e);   // never used: no entry follows
// A file or directory entry a search sees (not free, no volume label or long-name part).
bool EntryVisible(const uint8_t* e);
// 11-byte name against an 11-byte pattern where '?' matches any character.
bool NameMatches(const uint8_t* name, const uint8_t* pattern);

// Whether a file of this size could be on the volume at all (a damaged
// entry may say anything): callers check before they make room for it.
bool FatSizeFits(const FatVolume& volume, uint32_t size);

// File data through its cluster chain. Reads stop at `size`; `got` is what
// was read. A chain shorter than the size is BadFat.
DosError FileRead(const FatVolume& volume, unsigned firstCluster, uint32_t size, uint32_t offset, uint8_t* out,
                  uint32_t length, uint32_t& got);
// Writes length bytes at offset, allocating clusters (and zeroing any gap
// between the old size and offset); firstCluster and size are updated. When
// the disk cannot hold it, DiskFull and nothing is changed.
DosError FileWrite(FatVolume& volume, unsigned& firstCluster, uint32_t& size, uint32_t offset, const uint8_t* data,
                   uint32_t length);
// Cuts the file to newSize (not above its size), freeing clusters past it.
DosError FileTruncate(FatVolume& volume, unsigned& firstCluster, uint32_t newSize);
// Frees a whole chain (a deleted file).
DosError FreeChain(FatVolume& volume, unsigned firstCluster);
// Zeroed clusters for a new directory; returns the first cluster.
DosError AllocateDirectory(FatVolume& volume, unsigned& cluster);
