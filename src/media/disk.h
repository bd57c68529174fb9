// Disk images in drives A and B.
#pragma once

// Closes the drive's image and opens fileName (null: leaves it empty).
bool ChangeDisk(int drive, const char* fileName);
bool DiskPresent(int drive);
