// A host folder as a 720 KB disk: at insertion its files (those with 8.3
// names) go into a FAT12 image built in memory, which the drive then serves
// like any image; at ejection what the MSX changed goes back into the folder
// (new and changed files written atomically, deleted ones removed). A .COM
// program named as a disk is a folder disk of its folder holding only it.
#pragma once

// True for a name that a folder disk serves: a folder, or a .COM file.
bool IsFolderDiskName(const char* path);
// Builds the disk for the drive and returns a file descriptor of the image
// in memory, or -1 with the reason printed (a folder too large for the disk).
int OpenFolderDisk(int drive, const char* path);
// Writes the MSX's changes back into the folder and forgets the disk; the
// caller closes the descriptor afterwards. Does nothing for an image file.
void CloseFolderDisk(int drive, int fd);
