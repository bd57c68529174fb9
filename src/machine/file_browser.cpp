#include "machine/file_browser.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The files start-up reads from the current folder, never offered as images.
constexpr const char* SystemRomNames[] = {"msx.rom",      "msx2.rom", "msx2ext.rom", "msx2p.rom",
                                          "msx2pext.rom", "disk.rom", "fmpac.rom",   "kanji.rom",
                                          "rs232.rom",    "cmos.rom", "painter.rom"};

bool IsSystemRomName(const char* name) {
  for (const char* rom : SystemRomNames)
    if (strcasecmp(rom, name) == 0) return true;
  return false;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

bool LessWithoutCase(const BrowserEntry& a, const BrowserEntry& b) {
  const int order = strcasecmp(a.name.c_str(), b.name.c_str());
  return order != 0 ? order < 0 : a.name < b.name;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::string AbsoluteFolder(const std::string& folder) {
  std::string path = !folder.empty() && folder[0] == '/' ? folder : Join(CurrentFolder(), folder);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string ParentFolder(const std::string& folder) {
  const std::string absolute = AbsoluteFolder(folder);
  const size_t slash = absolute.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
}

std::string FolderOfFile(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return AbsoluteFolder(".");
  return AbsoluteFolder(slash == 0 ? "/" : file.substr(0, slash));
}

bool ListFolder(const std::string& folder, std::vector<BrowserEntry>& entries, std::string* error) {
  entries.clear();
  const std::string absolute = AbsoluteFolder(folder);
  DIR* directory = opendir(absolute.c_str());
  if (!directory) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const bool isStartFolder = absolute == AbsoluteFolder(CurrentFolder());
  std::vector<BrowserEntry> folders, files;
  while (dirent* item = readdir(directory)) {
    const char* name = item->d_name;
    if (name[0] == '.') continue;
    const std::string path = Join(absolute, name);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      folders.push_back({BrowserEntry::Folder, std::string(name) + "/", path, {}, ImageKind::None});
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    if (isStartFolder && IsSystemRomName(name)) continue;
    if (IsZipName(name)) {
      files.push_back({BrowserEntry::Zip, name, path, {}, ImageKind::None});
      continue;
    }
    const ImageKind kind = ImageKindOfName(name);
    if (kind != ImageKind::None) files.push_back({BrowserEntry::Image, name, path, {}, kind});
  }
  closedir(directory);
  std::sort(folders.begin(), folders.end(), LessWithoutCase);
  std::sort(files.begin(), files.end(), LessWithoutCase);
  if (absolute != "/") entries.push_back({BrowserEntry::Parent, "../", ParentFolder(absolute), {}, ImageKind::None});
  entries.insert(entries.end(), folders.begin(), folders.end());
  entries.insert(entries.end(), files.begin(), files.end());
  return true;
}

bool ListZip(const std::string& zipName, std::vector<BrowserEntry>& entries, std::string* error) {
  entries.clear();
  std::vector<std::string> members;
  if (!ListZipImages(zipName, members, error)) return false;
  entries.push_back({BrowserEntry::Parent, "../", FolderOfFile(zipName), {}, ImageKind::None});
  for (const std::string& member : members)
    entries.push_back({BrowserEntry::Member, member, zipName, member, ImageKindOfName(member)});
  return true;
}

int NextEntryWithLetter(const std::vector<BrowserEntry>& entries, int from, char letter) {
  const int count = static_cast<int>(entries.size());
  const int wanted = std::tolower(static_cast<unsigned char>(letter));
  for (int step = 1; step <= count; ++step) {
    const int i = (from + step) % count;
    if (!entries[i].name.empty() && std::tolower(static_cast<unsigned char>(entries[i].name[0])) == wanted) return i;
  }
  return from;
}
