// Disk images in drives A and B, and the disk driver traps served from them.
#pragma once
#include <cstdint>
#include <string>

#include "cpu/z80.h"

constexpr int DiskSectorSize = 512;
constexpr int DriveCount = 2;

// One entry per media descriptor 0xF8-0xFF (index = media - 0xF8).
struct DiskGeometry {
  uint32_t totalSectors;
  uint8_t heads;
  uint8_t rootEntries;
  uint8_t sectorsPerTrack;
  uint8_t sectorsPerFat;
  uint8_t sectorsPerCluster;
};
extern const DiskGeometry DiskGeometryTable[8];

// The boot sector written by each format; keeps the values of the last one.
extern uint8_t BootSectorTemplate[DiskSectorSize];

// Open image file descriptor per drive, -1 when the drive is empty.
extern int diskHandle[DriveCount];
extern bool diskReadOnly[DriveCount];

// Closes the drive's image and opens fileName (null: leaves it empty).
// Falls back to read-only when the file cannot be opened for writing.
bool ChangeDisk(int drive, const char* fileName);
bool DiskPresent(int drive);
// Why fileName cannot go into a drive from the command line or a button:
// it cannot be opened, is a folder, or its size is none of the geometry
// table's. Empty when it can.
std::string DiskImageProblem(const char* fileName);
// Move exactly one 512-byte sector at sector * 512 of the image.
bool ReadDiskSector(int drive, uint8_t* buffer, uint32_t sector);
bool WriteDiskSector(int drive, const uint8_t* buffer, uint32_t sector);
// Makes written sectors durable in the image file; false if that failed.
bool FlushDisk(int drive);
// Whole sectors in the image file, or -1 when it cannot be told.
long DiskImageSectors(int drive);

// Disk driver error codes, returned in A with carry set.
constexpr uint8_t DiskErrorWriteProtected = 0;
constexpr uint8_t DiskErrorNotReady = 2;
constexpr uint8_t DiskErrorData = 4;
constexpr uint8_t DiskErrorRecordNotFound = 8;
constexpr uint8_t DiskErrorWriteFault = 10;
constexpr uint8_t DiskErrorOther = 12;

// The disk driver entries (state.pc points after the trap).
void DiskPhysicalIo(Z80State& state);         // PHYDIO
void DiskCheckChange(Z80State& state);        // DSKCHG
void DiskGetParameterBlock(Z80State& state);  // GETDPB
void DiskFormat(Z80State& state);             // DSKFMT
void DiskStopDrives(Z80State& state);         // DRVSTP: nothing to stop, nothing changes
