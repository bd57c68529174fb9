#include "support/packed_image.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef VEXA_HAVE_LIBZIP
#include <zip.h>
#endif

namespace {

// Larger images than any cartridge, disk or tape are refused, so that a
// hostile archive cannot fill the temporary folder.
constexpr size_t MaxUnpackedSize = 64u << 20;

std::string unpackFolder;
std::vector<std::string> unpackedFiles;
// Each unpacked copy with the packed file it came from.
std::vector<std::pair<std::string, std::string>> packedSources;

bool EndsWith(const std::string& name, const char* suffix) {
  const size_t length = std::strlen(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

void RemoveUnpackedFiles() {
  for (const std::string& file : unpackedFiles)
    if (unlink(file.c_str()) != 0) rmdir(file.c_str());
  unpackedFiles.clear();
  packedSources.clear();
  if (!unpackFolder.empty()) rmdir(unpackFolder.c_str());
  unpackFolder.clear();
}

bool MakeUnpackFolder(std::string* error) {
  if (!unpackFolder.empty()) return true;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexa-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    if (error) *error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return false;
  }
  unpackFolder = pattern;
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) std::atexit(RemoveUnpackedFiles);
  cleanupRegistered = true;
  return true;
}

// The file's own name, without folders.
std::string BaseName(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Writes the unpacked bytes as `name` in the temporary folder; the path or empty.
std::string KeepCopy(const std::string& name, const std::string& source, const std::vector<unsigned char>& data,
                     std::string* error) {
  if (!MakeUnpackFolder(error)) return {};
  std::string base = BaseName(name);
  if (base.empty() || base == "." || base == "..") base = "image";
  // Each copy in a folder of its own, so that two images of the same name
  // (from two archives) never meet.
  const std::string folder = unpackFolder + "/" + std::to_string(unpackedFiles.size());
  mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/" + base;
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file && std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (file && std::fclose(file) != 0) file = nullptr;
  if (!written || !file) {
    if (error) *error = "cannot write the unpacked copy";
    unlink(path.c_str());
    rmdir(folder.c_str());
    return {};
  }
  unpackedFiles.push_back(path);
  unpackedFiles.push_back(folder);  // removed after the file (unlink fails on it, rmdir below)
  packedSources.emplace_back(path, source);
  return path;
}

std::string UnpackGzip(const std::string& name, std::string* error) {
  gzFile in = gzopen(name.c_str(), "rb");
  if (!in) {
    if (error) *error = std::strerror(errno ? errno : EIO);
    return {};
  }
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  int got;
  while ((got = gzread(in, chunk, sizeof chunk)) > 0) {
    // zlib reads a file without the gzip header as it is: not one of ours.
    if (gzdirect(in)) break;
    data.insert(data.end(), chunk, chunk + got);
    if (data.size() > MaxUnpackedSize) break;
  }
  if (got > 0 && gzdirect(in)) {
    gzclose(in);
    if (error) *error = "not a gzip file";
    return {};
  }
  int code = Z_OK;
  const char* message = got < 0 ? gzerror(in, &code) : nullptr;
  const std::string reason = message ? message : "";
  gzclose(in);
  if (got < 0) {
    if (error) *error = "not a readable gzip file (" + reason + ")";
    return {};
  }
  if (data.size() > MaxUnpackedSize) {
    if (error) *error = "it unpacks to more than 64 MB";
    return {};
  }
  if (data.empty()) {
    if (error) *error = "it unpacks to nothing";
    return {};
  }
  // The copy is named as the file without its .gz.
  return KeepCopy(name.substr(0, name.size() - 3), name, data, error);
}

#ifdef VEXA_HAVE_LIBZIP
bool LessWithoutCase(const std::string& a, const std::string& b) {
  const int order = strcasecmp(a.c_str(), b.c_str());
  return order != 0 ? order < 0 : a < b;
}

zip_t* OpenZip(const std::string& name, std::string* error) {
  int code = 0;
  zip_t* archive = zip_open(name.c_str(), ZIP_RDONLY, &code);
  if (!archive && error) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, code);
    *error = std::string("not a readable ZIP file (") + zip_error_strerror(&zipError) + ")";
    zip_error_fini(&zipError);
  }
  return archive;
}
#endif

}  // namespace

ImageKind ImageKindOfName(const std::string& name) {
  const std::string plain = IsGzipName(name) ? name.substr(0, name.size() - 3) : name;
  struct Extension {
    const char* suffix;
    ImageKind kind;
  };
  static constexpr Extension Extensions[] = {
      {".rom", ImageKind::Cartridge}, {".mx1", ImageKind::Cartridge}, {".mx2", ImageKind::Cartridge},
      {".ri", ImageKind::Cartridge},  {".dsk", ImageKind::Disk},      {".cas", ImageKind::Tape},
      {".sta", ImageKind::State},
  };
  for (const Extension& extension : Extensions)
    if (EndsWith(plain, extension.suffix)) return extension.kind;
  return ImageKind::None;
}

bool IsZipName(const std::string& name) { return EndsWith(name, ".zip"); }
bool IsGzipName(const std::string& name) { return EndsWith(name, ".gz"); }

bool ZipSupported() {
#ifdef VEXA_HAVE_LIBZIP
  return true;
#else
  return false;
#endif
}

bool ListZipImages(const std::string& zipName, std::vector<std::string>& members, std::string* error) {
  members.clear();
#ifdef VEXA_HAVE_LIBZIP
  zip_t* archive = OpenZip(zipName, error);
  if (!archive) return false;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* member = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (!member || !*member || member[std::strlen(member) - 1] == '/') continue;
    // Packed twice is not looked into.
    if (ImageKindOfName(member) != ImageKind::None && !IsGzipName(member)) members.push_back(member);
  }
  zip_close(archive);
  std::sort(members.begin(), members.end(), LessWithoutCase);
  return true;
#else
  (void)zipName;
  if (error) *error = "ZIP images are not supported in this build";
  return false;
#endif
}

std::string UnpackedImage(const std::string& name, const std::string& member, ImageKind kind, std::string* error) {
  if (IsGzipName(name)) return UnpackGzip(name, error);
  if (!IsZipName(name)) return name;
#ifdef VEXA_HAVE_LIBZIP
  std::string chosen = member;
  if (chosen.empty()) {
    std::vector<std::string> members;
    if (!ListZipImages(name, members, error)) return {};
    for (const std::string& candidate : members)
      if (kind == ImageKind::None || ImageKindOfName(candidate) == kind) {
        chosen = candidate;
        break;
      }
    if (chosen.empty()) {
      if (error) *error = "it holds no usable image";
      return {};
    }
  }
  zip_t* archive = OpenZip(name, error);
  if (!archive) return {};
  zip_stat_t info;
  zip_file_t* file = nullptr;
  std::string reason;
  std::vector<unsigned char> data;
  if (zip_stat(archive, chosen.c_str(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
    reason = "it holds no '" + chosen + "'";
  } else if (info.size > MaxUnpackedSize) {
    reason = "it unpacks to more than 64 MB";
  } else if (!(file = zip_fopen(archive, chosen.c_str(), 0))) {
    reason = std::string("cannot read '") + chosen + "': " + zip_strerror(archive);
  } else {
    data.resize(static_cast<size_t>(info.size));
    const zip_int64_t got = data.empty() ? 0 : zip_fread(file, data.data(), data.size());
    if (got < 0 || static_cast<zip_uint64_t>(got) != info.size)
      reason = std::string("cannot read '") + chosen + "': " + zip_file_strerror(file);
    else if (data.empty())
      reason = "'" + chosen + "' is empty";
    zip_fclose(file);
  }
  zip_close(archive);
  if (!reason.empty()) {
    if (error) *error = reason;
    return {};
  }
  return KeepCopy(chosen, name, data, error);
#else
  (void)member;
  (void)kind;
  if (error) *error = "ZIP images are not supported in this build";
  return {};
#endif
}

bool IsUnpackedCopy(const char* fileName) {
  if (!fileName || unpackFolder.empty()) return false;
  return std::find(unpackedFiles.begin(), unpackedFiles.end(), fileName) != unpackedFiles.end();
}

std::string PackedFileOf(const char* fileName) {
  if (!fileName) return {};
  for (const auto& [copy, source] : packedSources)
    if (copy == fileName) return source;
  return {};
}
