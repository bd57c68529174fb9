// Files by name on the drives' disks, for the disk kernel: a drive's volume
// mounted through the same sector access as the disk driver (write
// protection, the image in the drive now), lookups with wildcards, new
// entries, deletion and renaming.
#pragma once
#include <cstdint>

#include "media/fat12.h"

// Mounts the disk in drive (0 = A:); NotReady for an empty drive.
DosError MountDrive(int drive, FatVolume& volume);
// Writes the FAT if it changed and makes every write durable in the image.
DosError FinishDrive(int drive, FatVolume& volume);

// The first visible entry from slot `from` on whose name matches the 11-byte
// pattern ('?' any character) and whose attributes pass: an entry with a
// hidden, system or directory bit that `allowed` lacks is left out.
// FileNotFound when none.
DosError FindEntry(const FatVolume& volume, unsigned dir, const uint8_t* pattern, unsigned from, uint8_t allowed,
                   DirSlot& slot);
// A free slot of the directory, growing a sub-directory when it is full.
DosError FreeSlot(FatVolume& volume, unsigned dir, DirSlot& slot);
// A new entry with the name and attributes, no data, stamped now.
DosError CreateEntry(FatVolume& volume, unsigned dir, const uint8_t* name, uint8_t attributes, DirSlot& slot);
// Frees the entry's clusters and marks it deleted.
DosError DeleteEntry(FatVolume& volume, DirSlot& slot);
// Stores size and first cluster in the entry and stamps it now.
DosError UpdateEntry(FatVolume& volume, DirSlot& slot, unsigned firstCluster, uint32_t size);
// The name a rename gives: a '?' of the pattern keeps the old character.
void RenamedName(const uint8_t* old, const uint8_t* pattern, uint8_t* result);
// A name of legal 8.3 characters (no wildcard, not blank).
bool ValidName(const uint8_t* name);

// The clock chip's time, and as the date and time words of a directory entry.
struct DosTime {
  int year, month, day, hour, minute, second;
};
DosTime DosClock();
void DosNow(uint16_t& date, uint16_t& time);
