// 64-bit inode numbers and sizes on 32-bit hosts too: without it stat and
// readdir fail there (EOVERFLOW) for files of a modern file system.
#define _FILE_OFFSET_BITS 64

#include "media/folder_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "media/disk.h"
#include "media/dos_files.h"
#include "media/fat12.h"
#include "support/log.h"

namespace {

constexpr unsigned TotalSectors = 1440;

struct HostFile {
  std::string hostName;
  uint8_t name[11];
  std::vector<uint8_t> inserted;  // its bytes when the disk was inserted
};

struct Folder {
  bool active = false;
  bool whole = false;  // the whole folder, not one .COM program of it
  std::string path;
  std::vector<HostFile> files;  // what the disk held when it was inserted
};
Folder folders[DriveCount];

struct MemoryImage {
  std::vector<uint8_t> bytes;
  SectorDevice Device() {
    SectorDevice d;
    d.context = this;
    d.writable = true;
    d.read = [](void* c, uint32_t sector, uint8_t* out) {
      auto& image = *static_cast<MemoryImage*>(c);
      if ((static_cast<uint64_t>(sector) + 1) * DiskSectorSize > image.bytes.size()) return false;
      std::memcpy(out, image.bytes.data() + static_cast<size_t>(sector) * DiskSectorSize, DiskSectorSize);
      return true;
    };
    d.write = [](void* c, uint32_t sector, const uint8_t* in) {
      auto& image = *static_cast<MemoryImage*>(c);
      if ((static_cast<uint64_t>(sector) + 1) * DiskSectorSize > image.bytes.size()) return false;
      std::memcpy(image.bytes.data() + static_cast<size_t>(sector) * DiskSectorSize, in, DiskSectorSize);
      return true;
    };
    return d;
  }
};

bool EndsWithCom(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext == ".COM";
}

// Characters of an 8.3 name that a host path takes as they are.
bool SafeCharacter(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// The 11-byte name of a host file name, when it is an 8.3 name.
bool ShortName(const std::string& host, uint8_t* name) {
  std::memset(name, ' ', 11);
  const size_t dot = host.find('.');
  const std::string base = host.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : host.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (size_t i = 0; i < base.size() + ext.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(i < base.size() ? base[i] : ext[i - base.size()]);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    if (!SafeCharacter(c)) return false;
    name[i < base.size() ? i : 8 + i - base.size()] = c;
  }
  return true;
}

// The host name a new file of the MSX gets: BASE or BASE.EXT, from safe
// characters only, so that it can never name a path.
bool HostNameOf(const uint8_t* name, std::string& host) {
  host.clear();
  int i = 0;
  for (; i < 8 && name[i] != ' '; ++i) {
    if (!SafeCharacter(name[i])) return false;
    host.push_back(static_cast<char>(name[i]));
  }
  for (int j = i; j < 8; ++j)
    if (name[j] != ' ') return false;
  if (host.empty()) return false;
  if (name[8] != ' ') host.push_back('.');
  for (int k = 8; k < 11 && name[k] != ' '; ++k) {
    if (!SafeCharacter(name[k])) return false;
    host.push_back(static_cast<char>(name[k]));
  }
  return true;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bytes.clear();
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > TotalSectors * DiskSectorSize) break;  // more than any disk holds
  }
  close(fd);
  return true;
}

// Writes a file of the folder through a new temporary file of its own
// (created, never followed through a link) renamed over the name.
bool WriteInFolder(const std::string& folder, const std::string& host, const std::vector<uint8_t>& data) {
  std::string temporary = folder + "/.vexa-disk-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t put = write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  ok = fchmod(fd, 0644) == 0 && ok;
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temporary.c_str(), (folder + "/" + host).c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

void BlankDisk(MemoryImage& image) {
  image.bytes.assign(TotalSectors * DiskSectorSize, 0);
  uint8_t* b = image.bytes.data();
  static const uint8_t Parameters[] = {0xEB, 0xFE, 0x90, 'V',  'E',  'X',  'A',  'F',  'O',  'L',
                                       'D',  0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xA0,
                                       0x05, 0xF9, 0x03, 0x00, 0x09, 0x00, 0x02, 0x00, 0x00, 0x00};
  std::memcpy(b, Parameters, sizeof Parameters);
  b[0x1E] = 0xC9;  // the boot program returns: the kernel's interpreter takes over
  for (unsigned fat : {1u, 4u}) {
    b[fat * DiskSectorSize] = 0xF9;
    b[fat * DiskSectorSize + 1] = 0xFF;
    b[fat * DiskSectorSize + 2] = 0xFF;
  }
}

void StampFromHost(uint8_t* entry, time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local) || local.tm_year < 80 || local.tm_year > 207) return;
  const unsigned date = (local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
  const unsigned time = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
  entry[22] = static_cast<uint8_t>(time);
  entry[23] = static_cast<uint8_t>(time >> 8);
  entry[24] = static_cast<uint8_t>(date);
  entry[25] = static_cast<uint8_t>(date >> 8);
}

struct Collect {
  std::vector<DirSlot>* slots;
  unsigned directories = 0;
};

bool CollectFile(void* context, const DirSlot& slot) {
  auto& collect = *static_cast<Collect*>(context);
  if (!EntryVisible(slot.entry)) return false;
  if (slot.entry[11] & AttrDirectory)
    ++collect.directories;
  else
    collect.slots->push_back(slot);
  return false;
}

}  // namespace

bool IsFolderDiskName(const char* path) {
  struct stat info;
  if (!path || stat(path, &info) != 0) return false;
  return S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && EndsWithCom(path));
}

int OpenFolderDisk(int drive, const char* path) {
  if (drive < 0 || drive >= DriveCount) return -1;
  Folder folder;
  std::string only;
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) {
    folder.path = path;
  } else {
    const std::string whole = path;
    const size_t slash = whole.rfind('/');
    folder.path = slash == std::string::npos ? std::string(".") : whole.substr(0, slash ? slash : 1);
    only = slash == std::string::npos ? whole : whole.substr(slash + 1);
  }

  folder.whole = only.empty();
  // Two drives on one folder would each write their own copy back, the
  // second undoing the first (two .COM programs of a folder keep to their
  // own files).
  for (int other = 0; other < DriveCount; ++other) {
    struct stat mine, theirs;
    if (other == drive || !folders[other].active || (!folder.whole && !folders[other].whole)) continue;
    if (stat(folder.path.c_str(), &mine) == 0 && stat(folders[other].path.c_str(), &theirs) == 0 &&
        mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino) {
      Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: the folder is already the disk in drive %c\n", path,
          'A' + other);
      return -1;
    }
  }

  std::vector<std::string> names;
  if (!only.empty()) {
    names.push_back(only);
  } else {
    DIR* dir = opendir(folder.path.c_str());
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
  }

  MemoryImage image;
  BlankDisk(image);
  FatVolume volume;
  if (FatMount(volume, image.Device()) != DosError::None) return -1;
  for (const std::string& host : names) {
    if (host == "." || host == "..") continue;
    const std::string full = folder.path + "/" + host;
    struct stat file;
    if (lstat(full.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
      if (lstat(full.c_str(), &file) == 0 && !S_ISDIR(file.st_mode))
        Log(LogChannel::Media, LogLevel::Info, "Folder disk: leaving out %s (not a plain file)\n", host.c_str());
      continue;
    }
    HostFile entry{host, {}, {}};
    if (!ShortName(host, entry.name)) {
      Log(LogChannel::Media, LogLevel::Info, "Folder disk: leaving out %s (not an 8.3 name)\n", host.c_str());
      continue;
    }
    DirSlot slot;
    if (FindEntry(volume, 0, entry.name, 0, AttrHidden | AttrSystem, slot) == DosError::None) {
      Log(LogChannel::Media, LogLevel::Info, "Folder disk: leaving out %s (its 8.3 name is taken)\n", host.c_str());
      continue;
    }
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(full, bytes)) {
      Log(LogChannel::Media, LogLevel::Error, "Folder disk: cannot read %s: %s\n", host.c_str(), std::strerror(errno));
      continue;
    }
    unsigned first = 0;
    uint32_t size = 0;
    DosError e = CreateEntry(volume, 0, entry.name, AttrArchive, slot);
    if (e == DosError::None && !bytes.empty())
      e = FileWrite(volume, first, size, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (e == DosError::None) e = UpdateEntry(volume, slot, first, size);
    if (e != DosError::None) {
      Log(LogChannel::Media, LogLevel::Error, "Folder %s does not fit on a 720 KB disk (%s at %s)\n", path,
          DosErrorName(e), host.c_str());
      return -1;
    }
    StampFromHost(slot.entry, file.st_mtime);
    DirWriteSlot(volume, slot);
    entry.inserted = std::move(bytes);
    folder.files.push_back(std::move(entry));
  }
  if (FatFlush(volume) != DosError::None) return -1;

  const int fd = memfd_create("vexa-folder-disk", MFD_CLOEXEC);
  if (fd < 0) {
    Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  size_t done = 0;
  while (done < image.bytes.size()) {
    const ssize_t put = write(fd, image.bytes.data() + done, image.bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(put);
  }
  folder.active = true;
  folders[drive] = folder;
  return fd;
}

void CloseFolderDisk(int drive, int fd) {
  if (drive < 0 || drive >= DriveCount || !folders[drive].active) return;
  Folder folder = folders[drive];
  folders[drive] = Folder{};
  MemoryImage image;
  image.bytes.resize(TotalSectors * DiskSectorSize);
  if (pread(fd, image.bytes.data(), image.bytes.size(), 0) != static_cast<ssize_t>(image.bytes.size())) {
    Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: the disk could not be read back\n", folder.path.c_str());
    return;
  }
  FatVolume volume;
  std::vector<DirSlot> slots;
  Collect collect{&slots};
  DosError e = FatMount(volume, image.Device());
  if (e == DosError::None) e = DirScan(volume, 0, false, CollectFile, &collect);
  if (e != DosError::None) {
    Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: nothing written back, the disk is damaged (%s)\n",
        folder.path.c_str(), DosErrorName(e));
    return;
  }
  // A disk formatted on the MSX (its boot sector is no longer ours) gives
  // no reason to remove the folder's files: only what it holds is written.
  MemoryImage blank;
  BlankDisk(blank);
  const bool formatted = std::memcmp(blank.bytes.data(), image.bytes.data(), DiskSectorSize) != 0;
  if (formatted)
    Log(LogChannel::Media, LogLevel::Info, "Folder disk %s: the disk was formatted; no file of the folder is removed\n",
        folder.path.c_str());
  if (collect.directories)
    Log(LogChannel::Media, LogLevel::Info,
        "Folder disk %s: %u sub-directories made on the disk are not written back (a folder disk is flat)\n",
        folder.path.c_str(), collect.directories);
  std::vector<bool> kept(folder.files.size(), formatted);
  for (const DirSlot& slot : slots) {
    std::string host;
    const HostFile* inserted = nullptr;
    for (size_t i = 0; i < folder.files.size(); ++i)
      if (std::memcmp(folder.files[i].name, slot.entry, 11) == 0) {
        host = folder.files[i].hostName;
        inserted = &folder.files[i];
        kept[i] = true;
      }
    if (host.empty() && !HostNameOf(slot.entry, host)) {
      Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: a file with the name %.11s is not written back\n",
          folder.path.c_str(), reinterpret_cast<const char*>(slot.entry));
      continue;
    }
    std::vector<uint8_t> data;
    uint32_t got = 0;
    if (FatSizeFits(volume, EntrySize(slot.entry))) data.resize(EntrySize(slot.entry));
    if (data.size() != EntrySize(slot.entry) ||
        FileRead(volume, EntryCluster(slot.entry), EntrySize(slot.entry), 0, data.data(),
                 static_cast<uint32_t>(data.size()), got) != DosError::None) {
      Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: %s is damaged on the disk, not written back\n",
          folder.path.c_str(), host.c_str());
      continue;
    }
    // A file the MSX did not change is left alone: the host may have
    // changed it meanwhile.
    if (inserted && inserted->inserted == data) continue;
    const std::string full = folder.path + "/" + host;
    std::vector<uint8_t> old;
    if (ReadHostFile(full, old) && old == data) continue;
    if (!WriteInFolder(folder.path, host, data))
      Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: could not write %s\n", folder.path.c_str(),
          host.c_str());
  }
  for (size_t i = 0; i < folder.files.size(); ++i) {
    if (kept[i]) continue;
    const std::string full = folder.path + "/" + folder.files[i].hostName;
    struct stat file;
    if (lstat(full.c_str(), &file) == 0 && S_ISREG(file.st_mode) && unlink(full.c_str()) != 0)
      Log(LogChannel::Media, LogLevel::Error, "Folder disk %s: could not remove %s: %s\n", folder.path.c_str(),
          folder.files[i].hostName.c_str(), std::strerror(errno));
  }
}
