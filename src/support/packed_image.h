// Images packed in .gz and .zip files. They are unpacked through zlib and
// libzip into a private temporary folder (removed at exit), so that every
// loader reads them as the plain files they hold.
#pragma once
#include <string>
#include <vector>

enum class ImageKind { None, Cartridge, Disk, Tape, State };

// The kind of image a file name stands for, by its extension (case aside):
// .rom .mx1 .mx2 .ri cartridges, .dsk disks, .cas tapes, .sta states; a
// trailing .gz is looked through. A .zip is None: its members have kinds.
ImageKind ImageKindOfName(const std::string& name);
bool IsZipName(const std::string& name);
bool IsGzipName(const std::string& name);
// False in a build without libzip.
bool ZipSupported();

// The members of a ZIP whose names have an image kind, sorted by name
// without regard to case. False with the reason when the archive cannot be
// read.
bool ListZipImages(const std::string& zipName, std::vector<std::string>& members, std::string* error);

// The plain file to load for `name`: `name` itself when it is not packed,
// else the unpacked copy of the .gz, or of the ZIP's `member` (empty: the
// first usable one, of `kind` unless that is None). Empty with the reason
// when it cannot be unpacked.
std::string UnpackedImage(const std::string& name, const std::string& member, ImageKind kind, std::string* error);

// True for a file that UnpackedImage made: changes to it are not kept, so
// disks and tapes use it read-only.
bool IsUnpackedCopy(const char* fileName);

// The .gz or .zip file that an unpacked copy came from; empty for any other
// file. What belongs with the image (its states) goes beside that file, not
// into the temporary folder.
std::string PackedFileOf(const char* fileName);
