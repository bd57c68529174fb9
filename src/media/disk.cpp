#include "media/disk.h"

// Placeholder until the disk images land.
bool ChangeDisk(int, const char* fileName) { return fileName == nullptr; }
bool DiskPresent(int) { return false; }
