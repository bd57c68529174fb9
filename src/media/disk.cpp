#include "media/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "media/folder_disk.h"
#include "support/packed_image.h"

const DiskGeometry DiskGeometryTable[8] = {
    {720, 1, 112, 9, 2, 2},   // F8
    {1440, 2, 112, 9, 3, 2},  // F9
    {640, 1, 112, 8, 1, 2},   // FA
    {1280, 2, 112, 8, 2, 2},  // FB
    {360, 1, 64, 9, 2, 1},    // FC
    {720, 2, 112, 9, 2, 2},   // FD
    {320, 1, 64, 8, 1, 1},    // FE
    {640, 2, 112, 8, 1, 2},   // FF
};

// Boot sector of a 720 KB disk (media F9). The boot program at 0x01E runs at
// 0xC01E: called with carry clear it returns at once; with carry set it prints
// the boot-error text at 0xC077 through CHPUT, waits for a key with CHGET and
// returns to the caller.
// clang-format off
uint8_t BootSectorTemplate[DiskSectorSize] = {
    0xEB, 0xFE, 0x90,                          // 000 jump
    'V', 'e', 'x', 'a', 'd', 'i', 's', 'k',    // 003 volume label
    0x00, 0x02,                                // 00B bytes per sector
    0x02,                                      // 00D sectors per cluster
    0x01, 0x00,                                // 00E reserved sectors
    0x02,                                      // 010 FATs
    0x70, 0x00,                                // 011 root entries
    0xA0, 0x05,                                // 013 total sectors
    0xF9,                                      // 015 media
    0x03, 0x00,                                // 016 sectors per FAT
    0x09, 0x00,                                // 018 sectors per track
    0x02, 0x00,                                // 01A heads
    0x00, 0x00,                                // 01C hidden sectors
    0xD0,                                      // 01E  ret nc
    0x21, 0x77, 0xC0,                          // 01F  ld hl,0C077h
    0x7E,                                      // 022 loop: ld a,(hl)
    0xFE, '$',                                 // 023  cp '$'
    0x28, 0x06,                                // 025  jr z,wait
    0xCD, 0xA2, 0x00,                          // 027  call CHPUT
    0x23,                                      // 02A  inc hl
    0x18, 0xF5,                                // 02B  jr loop
    0xCD, 0x9F, 0x00,                          // 02D wait: call CHGET
    0xC9,                                      // 030  ret
    // 031-076 zero; the text and file name are placed below.
};
// clang-format on

namespace {

constexpr char BootErrorText[] = "Boot error\r\nPress any key for retry\r\n$";
constexpr char BootFileName[] = "MSXDOS  SYS";
static_assert(0x077 + sizeof BootErrorText - 1 <= 0x09E);

// Places the text and file name of the boot program once, before any use.
struct BootSectorText {
  BootSectorText() {
    for (unsigned i = 0; i + 1 < sizeof BootErrorText; ++i) BootSectorTemplate[0x077 + i] = BootErrorText[i];
    for (unsigned i = 0; i + 1 < sizeof BootFileName; ++i) BootSectorTemplate[0x09E + i] = BootFileName[i];
  }
} bootSectorText;

bool ValidDrive(int drive) { return drive >= 0 && drive < DriveCount; }

bool SeekSector(int fd, uint32_t sector) {
  const off_t offset = static_cast<off_t>(sector) * DiskSectorSize;
  return lseek(fd, offset, SEEK_SET) == offset;
}

}  // namespace

int diskHandle[DriveCount] = {-1, -1};
bool diskReadOnly[DriveCount];

bool ChangeDisk(int drive, const char* fileName) {
  if (!ValidDrive(drive)) return false;
  if (diskHandle[drive] >= 0) {
    CloseFolderDisk(drive, diskHandle[drive]);
    close(diskHandle[drive]);
  }
  diskHandle[drive] = -1;
  diskReadOnly[drive] = false;
  if (!fileName) return true;
  // A folder, or a .COM program, is a disk built in memory.
  if (IsFolderDiskName(fileName)) {
    diskHandle[drive] = OpenFolderDisk(drive, fileName);
    return diskHandle[drive] >= 0;
  }
  // An image unpacked from an archive keeps no changes: it is used read-only.
  int fd = IsUnpackedCopy(fileName) ? -1 : open(fileName, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    fd = open(fileName, O_RDONLY | O_CLOEXEC);
    diskReadOnly[drive] = fd >= 0;
  }
  diskHandle[drive] = fd;
  return fd >= 0;
}

std::string DiskImageProblem(const char* fileName) {
  // A folder, or a .COM program, becomes a disk built from its files.
  if (IsFolderDiskName(fileName)) return {};
  struct stat info;
  if (stat(fileName, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  const int fd = open(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  for (const DiskGeometry& geometry : DiskGeometryTable)
    if (static_cast<long long>(info.st_size) == static_cast<long long>(geometry.totalSectors) * DiskSectorSize)
      return {};
  return "its size, " + std::to_string(static_cast<long long>(info.st_size)) +
         " bytes, matches no disk (160, 180, 320, 360, 640 or 720 KB)";
}

bool DiskPresent(int drive) { return ValidDrive(drive) && diskHandle[drive] >= 0; }

bool ReadDiskSector(int drive, uint8_t* buffer, uint32_t sector) {
  if (!DiskPresent(drive)) return false;
  const int fd = diskHandle[drive];
  if (!SeekSector(fd, sector)) return false;
  int done = 0;
  while (done < DiskSectorSize) {
    const ssize_t got = read(fd, buffer + done, DiskSectorSize - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<int>(got);
  }
  return true;
}

bool WriteDiskSector(int drive, const uint8_t* buffer, uint32_t sector) {
  if (!DiskPresent(drive) || diskReadOnly[drive]) return false;
  const int fd = diskHandle[drive];
  if (!SeekSector(fd, sector)) return false;
  int done = 0;
  while (done < DiskSectorSize) {
    const ssize_t put = write(fd, buffer + done, DiskSectorSize - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<int>(put);
  }
  return true;
}

bool FlushDisk(int drive) {
  if (!DiskPresent(drive)) return false;
  return fdatasync(diskHandle[drive]) == 0 || errno == EINVAL || errno == EROFS;
}

long DiskImageSectors(int drive) {
  struct stat info;
  if (!DiskPresent(drive) || fstat(diskHandle[drive], &info) != 0) return -1;
  return static_cast<long>(info.st_size / DiskSectorSize);
}
