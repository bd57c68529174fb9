// The browser's listing and the packed images it offers.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/file_browser.h"
#include "media/disk.h"
#include "support/packed_image.h"

namespace {

namespace fs = std::filesystem;

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vexa-listing-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    start = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(start);
    fs::remove_all(folder);
  }
  void Touch(const std::string& name, const std::string& data = "x") {
    std::ofstream(folder / name, std::ios::binary) << data;
  }
  std::vector<std::string> Names(const std::string& where) {
    std::vector<BrowserEntry> entries;
    std::string error;
    EXPECT_TRUE(ListFolder(where, entries, &error)) << error;
    std::vector<std::string> names;
    for (const BrowserEntry& entry : entries) names.push_back(entry.name);
    return names;
  }
  fs::path folder, start;
};

TEST_F(Browser, FoldersFirstThenUsableFilesSortedWithoutCase) {
  fs::create_directories(folder / "zeta");
  fs::create_directories(folder / "Alpha");
  fs::create_directories(folder / ".hidden");
  for (const char* name : {"b.DSK", "A.rom", "c.cas", "d.sta", "e.MX1", "f.mx2", "g.ri", "h.zip", "i.rom.gz", "j.txt",
                           "k.txt.gz", ".l.rom", "msx.rom", "disk.rom"})
    Touch(name);
  const std::vector<std::string> expected = {"../",      "Alpha/", "zeta/", "A.rom", "b.DSK", "c.cas",    "d.sta",
                                             "disk.rom", "e.MX1",  "f.mx2", "g.ri",  "h.zip", "i.rom.gz", "msx.rom"};
  EXPECT_EQ(Names(folder.string()), expected) << "elsewhere the system ROM names are files like any other";
  // In the folder start-up loads the system ROMs from, they are left out.
  fs::current_path(folder);
  std::vector<std::string> inStartFolder = expected;
  std::erase(inStartFolder, "disk.rom");
  std::erase(inStartFolder, "msx.rom");
  EXPECT_EQ(Names("."), inStartFolder);
}

TEST_F(Browser, FoldersAreWalkedUpAndTheRootHasNoParent) {
  EXPECT_EQ(AbsoluteFolder("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(ParentFolder("/a/c"), "/a");
  EXPECT_EQ(ParentFolder("/a"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");
  EXPECT_EQ(FolderOfFile("/a/b.rom"), "/a");
  std::vector<BrowserEntry> entries;
  ASSERT_TRUE(ListFolder("/", entries, nullptr));
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries[0].type, BrowserEntry::Parent);
  std::string error;
  EXPECT_FALSE(ListFolder((folder / "missing").string(), entries, &error));
  EXPECT_NE(error, "");
}

TEST_F(Browser, TheJumpGoesToTheNextEntryOfALetterAndWraps) {
  std::vector<BrowserEntry> entries;
  for (const char* name : {"../", "apple.rom", "Berry.rom", "banana.rom", "cherry.rom"})
    entries.push_back({BrowserEntry::Image, name, name, {}, ImageKind::Cartridge});
  EXPECT_EQ(NextEntryWithLetter(entries, 0, 'b'), 2);
  EXPECT_EQ(NextEntryWithLetter(entries, 2, 'B'), 3);
  EXPECT_EQ(NextEntryWithLetter(entries, 3, 'b'), 2);
  EXPECT_EQ(NextEntryWithLetter(entries, 3, 'z'), 3);
}

// A gzip image unpacks into a copy the disk drive uses read-only, so that
// nothing written is silently lost; a file that only looks packed is refused.
TEST_F(Browser, PackedImagesUnpackIntoReadOnlyCopies) {
  const std::string disk(737280, '\x5A');
  gzFile out = gzopen((folder / "game.dsk.gz").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  gzwrite(out, disk.data(), static_cast<unsigned>(disk.size()));
  gzclose(out);
  std::string error;
  const std::string copy = UnpackedImage((folder / "game.dsk.gz").string(), {}, ImageKind::Disk, &error);
  ASSERT_NE(copy, "") << error;
  EXPECT_EQ(fs::path(copy).filename(), "game.dsk");
  EXPECT_EQ(fs::file_size(copy), disk.size());
  EXPECT_TRUE(IsUnpackedCopy(copy.c_str()));
  EXPECT_FALSE(IsUnpackedCopy((folder / "game.dsk.gz").c_str()));
  ASSERT_TRUE(ChangeDisk(0, copy.c_str()));
  uint8_t sector[512] = {};
  EXPECT_FALSE(WriteDiskSector(0, sector, 0));
  ASSERT_TRUE(ReadDiskSector(0, sector, 3));
  EXPECT_EQ(sector[0], 0x5A);
  ChangeDisk(0, nullptr);

  Touch("plain.rom.gz", "not packed at all");
  Touch("broken.zip", "PK not really");
  Touch("empty.rom.gz", "");
  const struct {
    const char* name;
    const char* reason;
  } refused[] = {
      {"plain.rom.gz", "not a gzip file"},
      {"empty.rom.gz", "unpacks to nothing"},
#ifdef VEXA_HAVE_LIBZIP
      {"broken.zip", "not a readable ZIP file"},
#else
      {"broken.zip", "ZIP images are not supported in this build"},
#endif
  };
  for (const auto& r : refused) {
    error.clear();
    EXPECT_EQ(UnpackedImage((folder / r.name).string(), {}, ImageKind::Cartridge, &error), "") << r.name;
    EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
  }
  // A plain file is its own image.
  EXPECT_EQ(UnpackedImage("a.rom", {}, ImageKind::Cartridge, &error), "a.rom");
}

}  // namespace
