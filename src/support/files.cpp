#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char writeFailure[128];

// Keeps the reason of the step that failed (errno as it stands) and returns false.
bool WriteFailed(const char* step) {
  std::snprintf(writeFailure, sizeof writeFailure, "%s: %s", step, std::strerror(errno));
  return false;
}

constexpr int MaxAllocations = 256;
void* allocationList[MaxAllocations];
int allocationCount;

void ForgetBlock(void* block) {
  for (int i = 0; i < allocationCount; ++i) {
    if (allocationList[i] == block) {
      for (int j = i + 1; j < allocationCount; ++j) allocationList[j - 1] = allocationList[j];
      --allocationCount;
      return;
    }
  }
}

}  // namespace

void FreeAllBlocks() {
  for (int i = 0; i < allocationCount; ++i) std::free(allocationList[i]);
  allocationCount = 0;
}

void ForgetAllBlocks() { allocationCount = 0; }

uint8_t* AllocateBlock(size_t size) {
  if (allocationCount >= MaxAllocations) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) return nullptr;
  allocationList[allocationCount++] = block;
  return static_cast<uint8_t*>(block);
}

uint8_t* LoadRomFile(const char* fileName, long size, uint8_t* buffer, long* loadedSize) {
  if (size == 0 && buffer) return nullptr;
  FILE* file = std::fopen(fileName, "rb");
  if (!file) return nullptr;
  if (size == 0) {
    if (std::fseek(file, 0, SEEK_END) == 0) {
      size = std::ftell(file);
    } else {
      size = 0;
      while (std::fgetc(file) != EOF) ++size;
    }
    std::rewind(file);
    if (size <= 0) {
      std::fclose(file);
      return nullptr;
    }
  }
  uint8_t* target = buffer ? buffer : AllocateBlock(static_cast<size_t>(size));
  if (!target) {
    std::fclose(file);
    return nullptr;
  }
  const size_t got = std::fread(target, 1, static_cast<size_t>(size), file);
  std::fclose(file);
  if (got != static_cast<size_t>(size)) {
    if (!buffer) {
      ForgetBlock(target);
      std::free(target);
    }
    return nullptr;
  }
  if (loadedSize) *loadedSize = size;
  return target;
}

bool WriteFileAtomically(const char* fileName, const uint8_t* data, size_t size) {
  writeFailure[0] = '\0';
  const size_t length = std::strlen(fileName);
  char* temporary = static_cast<char*>(std::malloc(length + 8));
  if (!temporary) return WriteFailed("out of memory");
  std::memcpy(temporary, fileName, length);
  std::memcpy(temporary + length, ".tmp", 5);
  bool ok = false;
  FILE* file = std::fopen(temporary, "wb");
  if (!file) {
    WriteFailed("cannot create it");
  } else {
    // Each step keeps the first failure's reason: a full disk shows at the
    // write or only at the flush.
    ok = std::fwrite(data, 1, size, file) == size || WriteFailed("cannot write it");
    ok = (std::fflush(file) == 0 || (ok && WriteFailed("cannot write it"))) && ok;
    ok = (fsync(fileno(file)) == 0 || (ok && WriteFailed("cannot write it"))) && ok;
    ok = (std::fclose(file) == 0 || (ok && WriteFailed("cannot write it"))) && ok;
    if (ok) ok = std::rename(temporary, fileName) == 0 || WriteFailed("cannot put it in place");
    if (!ok) std::remove(temporary);
  }
  std::free(temporary);
  return ok;
}

const char* LastWriteFailure() { return writeFailure[0] ? writeFailure : "unknown failure"; }

std::string RomFileFailure(const char* fileName, long size) {
  struct stat info;
  if (stat(fileName, &info) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (size > 0 && info.st_size < size)
    return "it holds " + std::to_string(static_cast<long long>(info.st_size)) + " bytes, not " + std::to_string(size);
  FILE* file = std::fopen(fileName, "rb");
  if (!file) return std::strerror(errno);
  std::fclose(file);
  return "it cannot be read";
}
