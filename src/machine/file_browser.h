// The file browser's listing: what a folder (or a ZIP) offers to the menu.
#pragma once
#include <string>
#include <vector>

#include "support/packed_image.h"

struct BrowserEntry {
  enum Type { Parent, Folder, Image, Zip, Member } type;
  std::string name;    // as shown
  std::string path;    // the folder or file; for a Member, the ZIP
  std::string member;  // a Member's name in its ZIP
  ImageKind kind = ImageKind::None;
};

// The entries of `folder`: its parent (unless it is the root), then its
// folders, then the files Vexa can use (images by extension, .zip, and .gz
// of an image), each group sorted by name without regard to case. Hidden
// names (starting with a dot) are left out, and so are the system ROM files
// that start-up loads when `folder` is the current folder. False with the
// reason when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<BrowserEntry>& entries, std::string* error);

// The usable images of a ZIP as Member entries, after a Parent entry that
// leads back to the ZIP's folder.
bool ListZip(const std::string& zipName, std::vector<BrowserEntry>& entries, std::string* error);

// The folder's absolute form without "." and ".." parts; the parent of a
// folder ("/" for "/").
std::string AbsoluteFolder(const std::string& folder);
std::string ParentFolder(const std::string& folder);
// The folder a file lies in (absolute).
std::string FolderOfFile(const std::string& file);
// The index of the first entry after `from` (wrapping round) whose name
// starts with `letter` (case aside); `from` when none does.
int NextEntryWithLetter(const std::vector<BrowserEntry>& entries, int from, char letter);
