// The FAT12 layer on in-memory images made by mtools: what it reads is what
// mtools wrote, what it writes mtools and fsck.fat read back cleanly, and a
// damaged image gives a DOS error without a write outside the image.
#include <cstring>
#include <functional>

#include "media/fat12.h"
#include "media_fixture.h"

namespace {

// A disk held in memory; writes past its end fail as on a short image file.
struct MemoryDisk {
  std::vector<uint8_t> bytes;
  bool writable = true;

  SectorDevice Device() {
    SectorDevice d;
    d.context = this;
    d.writable = writable;
    d.read = [](void* c, uint32_t sector, uint8_t* out) {
      auto& disk = *static_cast<MemoryDisk*>(c);
      if ((static_cast<uint64_t>(sector) + 1) * 512 > disk.bytes.size()) return false;
      std::memcpy(out, disk.bytes.data() + sector * 512, 512);
      return true;
    };
    d.write = [](void* c, uint32_t sector, const uint8_t* in) {
      auto& disk = *static_cast<MemoryDisk*>(c);
      if ((static_cast<uint64_t>(sector) + 1) * 512 > disk.bytes.size()) return false;
      std::memcpy(disk.bytes.data() + sector * 512, in, 512);
      return true;
    };
    return d;
  }
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Mtools(const std::string& tool, const std::string& image, const std::string& arguments) {
  return "MTOOLSRC=/dev/null " + tool + " -i " + Quoted(image) + " " + arguments;
}

std::vector<uint8_t> Pattern(size_t size, int seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + i / 509);
  return bytes;
}

struct Found {
  uint8_t name[11];
  DirSlot slot;
};

bool FindName(void* context, const DirSlot& slot) {
  auto& f = *static_cast<Found*>(context);
  if (!EntryVisible(slot.entry) || !NameMatches(slot.entry, f.name)) return false;
  f.slot = slot;
  return true;
}

DosError Lookup(const FatVolume& v, unsigned dir, const char* name, DirSlot& slot, bool all = false) {
  Found f;
  std::memcpy(f.name, name, 11);
  bool found = false;
  if (DosError e = DirScan(v, dir, all, FindName, &f, &found); e != DosError::None) return e;
  if (!found) return DosError::FileNotFound;
  slot = f.slot;
  return DosError::None;
}

DosError ReadWhole(const FatVolume& v, const DirSlot& slot, std::vector<uint8_t>& out) {
  out.assign(EntrySize(slot.entry), 0);
  uint32_t got = 0;
  DosError e = FileRead(v, EntryCluster(slot.entry), EntrySize(slot.entry), 0, out.data(),
                        static_cast<uint32_t>(out.size()), got);
  out.resize(got);
  return e;
}

bool FirstFree(void* context, const DirSlot& slot) {
  if (!EntryFree(slot.entry)) return false;
  *static_cast<DirSlot*>(context) = slot;
  return true;
}

}  // namespace

class Fat12Test : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    if (Shell("command -v mformat && command -v mcopy && command -v mmd") != 0) GTEST_SKIP() << "mtools missing";
  }

  // A 720 KB image with a file in the root, one in a sub-directory.
  MemoryDisk MakeDisk(const std::vector<uint8_t>& root, const std::vector<uint8_t>& sub) {
    const std::string image = WriteFile("fat.dsk", {});
    EXPECT_EQ(Shell(Mtools("mformat", image, "-f 720 -C ::")), 0);
    EXPECT_EQ(Shell(Mtools("mcopy", image, Quoted(WriteFile("root.bin", root)) + " ::ROOT.BIN")), 0);
    EXPECT_EQ(Shell(Mtools("mmd", image, "::SUB")), 0);
    EXPECT_EQ(Shell(Mtools("mcopy", image, Quoted(WriteFile("sub.bin", sub)) + " ::SUB/INNER.DAT")), 0);
    return MemoryDisk{ReadFile(image)};
  }

  std::string Save(const MemoryDisk& disk) { return WriteFile("out.dsk", disk.bytes); }
};

TEST_F(Fat12Test, ReadsWhatMtoolsWroteInTheRootAndASubDirectory) {
  const auto root = Pattern(5000, 1), sub = Pattern(1030, 2);
  MemoryDisk disk = MakeDisk(root, sub);
  FatVolume v;
  ASSERT_EQ(FatMount(v, disk.Device()), DosError::None);
  EXPECT_EQ(v.media, 0xF9);
  EXPECT_EQ(v.clusterCount, 713u);
  DirSlot slot;
  std::vector<uint8_t> data;
  ASSERT_EQ(Lookup(v, 0, "ROOT    BIN", slot), DosError::None);
  ASSERT_EQ(ReadWhole(v, slot, data), DosError::None);
  EXPECT_EQ(data, root);
  ASSERT_EQ(Lookup(v, 0, "SUB        ", slot), DosError::None);
  ASSERT_TRUE(slot.entry[11] & AttrDirectory);
  DirSlot inner;
  ASSERT_EQ(Lookup(v, EntryCluster(slot.entry), "INNER   DAT", inner), DosError::None);
  ASSERT_EQ(ReadWhole(v, inner, data), DosError::None);
  EXPECT_EQ(data, sub);
  EXPECT_EQ(Lookup(v, 0, "INNER   DAT", slot), DosError::FileNotFound);
  EXPECT_EQ(Lookup(v, 0, "R??T    ?IN", slot), DosError::None) << "wildcards";
}

TEST_F(Fat12Test, WritesThatMtoolsAndFsckReadBack) {
  if (Shell("command -v fsck.fat") != 0) GTEST_SKIP() << "dosfstools missing";
  MemoryDisk disk = MakeDisk(Pattern(3000, 3), Pattern(100, 4));
  FatVolume v;
  ASSERT_EQ(FatMount(v, disk.Device()), DosError::None);
  const unsigned freeBefore = FatFreeClusters(v);

  // A new file written in three pieces with a gap, and the old one cut short.
  DirSlot slot;
  ASSERT_EQ(DirScan(v, 0, false, FirstFree, &slot), DosError::None);
  std::memset(slot.entry, 0, 32);
  std::memcpy(slot.entry, "NEW     TXT", 11);
  slot.entry[11] = AttrArchive;
  unsigned first = 0;
  uint32_t size = 0;
  const auto part = Pattern(2500, 5);
  ASSERT_EQ(FileWrite(v, first, size, 0, part.data(), 2500), DosError::None);
  ASSERT_EQ(FileWrite(v, first, size, 4000, part.data(), 100), DosError::None);
  ASSERT_EQ(FileWrite(v, first, size, 10, part.data() + 7, 20), DosError::None);
  EXPECT_EQ(size, 4100u);
  SetEntryCluster(slot.entry, first);
  SetEntrySize(slot.entry, size);
  ASSERT_EQ(DirWriteSlot(v, slot), DosError::None);
  DirSlot old;
  ASSERT_EQ(Lookup(v, 0, "ROOT    BIN", old), DosError::None);
  unsigned oldFirst = EntryCluster(old.entry);
  ASSERT_EQ(FileTruncate(v, oldFirst, 1000), DosError::None);
  SetEntrySize(old.entry, 1000);
  ASSERT_EQ(DirWriteSlot(v, old), DosError::None);
  ASSERT_EQ(FatFlush(v), DosError::None);
  EXPECT_EQ(FatFreeClusters(v), freeBefore - 5 + 2);

  std::vector<uint8_t> expected(4100, 0);
  std::copy(part.begin(), part.end(), expected.begin());
  std::copy(part.begin() + 7, part.begin() + 27, expected.begin() + 10);
  std::copy(part.begin(), part.begin() + 100, expected.begin() + 4000);
  const std::string image = Save(disk);
  ASSERT_EQ(Shell(Mtools("mcopy", image, "::NEW.TXT " + Quoted(Path("new.txt")))), 0);
  EXPECT_EQ(ReadFile(Path("new.txt")), expected);
  ASSERT_EQ(Shell(Mtools("mcopy", image, "::ROOT.BIN " + Quoted(Path("root.txt")))), 0);
  auto cut = Pattern(3000, 3);
  cut.resize(1000);
  EXPECT_EQ(ReadFile(Path("root.txt")), cut);
  EXPECT_EQ(Shell("fsck.fat -n " + Quoted(image)), 0);
}

TEST_F(Fat12Test, AFullDiskRefusesTheWriteAndChangesNothing) {
  MemoryDisk disk = MakeDisk(Pattern(10, 1), Pattern(10, 2));
  FatVolume v;
  ASSERT_EQ(FatMount(v, disk.Device()), DosError::None);
  const auto before = disk.bytes;
  unsigned first = 0;
  uint32_t size = 0;
  std::vector<uint8_t> big(800 * 1024, 1);
  EXPECT_EQ(FileWrite(v, first, size, 0, big.data(), static_cast<uint32_t>(big.size())), DosError::DiskFull);
  EXPECT_EQ(FatFlush(v), DosError::None);
  EXPECT_EQ(disk.bytes, before);
  EXPECT_EQ(size, 0u);

  disk.writable = false;
  ASSERT_EQ(FatMount(v, disk.Device()), DosError::None);
  EXPECT_EQ(FileWrite(v, first, size, 0, big.data(), 10), DosError::WriteProtected);
}

// Each damage, and the call that must notice it.
TEST_F(Fat12Test, DamagedImagesGiveDosErrors) {
  const auto content = Pattern(3000, 9);
  MemoryDisk good = MakeDisk(content, Pattern(600, 8));
  FatVolume probe;
  ASSERT_EQ(FatMount(probe, good.Device()), DosError::None);
  DirSlot file, sub;
  ASSERT_EQ(Lookup(probe, 0, "ROOT    BIN", file), DosError::None);
  ASSERT_EQ(Lookup(probe, 0, "SUB        ", sub), DosError::None);
  const unsigned firstCluster = EntryCluster(file.entry), subCluster = EntryCluster(sub.entry);
  const size_t fat = 512;  // the first FAT starts at sector 1

  // Sets cluster c's 12-bit entry in both FAT copies of the image bytes.
  auto setFat = [&](std::vector<uint8_t>& b, unsigned c, unsigned value) {
    for (size_t base : {fat, fat + 3 * 512}) {
      uint8_t* p = &b[base + c * 3 / 2];
      if (c & 1) {
        p[0] = static_cast<uint8_t>((p[0] & 0x0F) | (value << 4 & 0xF0));
        p[1] = static_cast<uint8_t>(value >> 4);
      } else {
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (value >> 8 & 0x0F));
      }
    }
  };
  const size_t entryAt = file.sector * 512 + file.offset;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    DosError mount, read, subScan;
  };
  const std::vector<Case> cases = {
      {"FAT loop", [&](auto& b) { setFat(b, firstCluster + 1, firstCluster); }, DosError::None, DosError::BadFat,
       DosError::None},
      {"cluster out of range", [&](auto& b) { setFat(b, firstCluster, 0xF00); }, DosError::None, DosError::BadFat,
       DosError::None},
      {"free cluster in a chain", [&](auto& b) { setFat(b, firstCluster, 0); }, DosError::None, DosError::BadFat,
       DosError::None},
      {"first cluster past the end", [&](auto& b) { b[entryAt + 26] = 0xFF, b[entryAt + 27] = 0x0F; }, DosError::None,
       DosError::BadFat, DosError::None},
      {"size past the chain", [&](auto& b) { b[entryAt + 30] = 0x40; }, DosError::None, DosError::BadFat,
       DosError::None},
      {"sub-directory loop", [&](auto& b) { setFat(b, subCluster, subCluster); }, DosError::None, DosError::None,
       DosError::BadFat},
      {"truncated image", [&](auto& b) { b.resize(16 * 512); }, DosError::None, DosError::DiskError,
       DosError::DiskError},
      {"no boot sector", [&](auto& b) { b.resize(100); }, DosError::NotReady, DosError::None, DosError::None},
      {"nonsense parameters and FAT",
       [&](auto& b) {
         std::memset(b.data() + 11, 0xFF, 20);
         b[512] = 0x12;
       },
       DosError::NotDosDisk, DosError::None, DosError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDisk disk = good;
    c.damage(disk.bytes);
    const auto before = disk.bytes;
    FatVolume v;
    ASSERT_EQ(FatMount(v, disk.Device()), c.mount);
    if (c.mount != DosError::None) continue;
    std::vector<uint8_t> data;
    DirSlot slot;
    const DosError looked = Lookup(v, 0, "ROOT    BIN", slot);
    if (looked == DosError::None) {
      EXPECT_EQ(ReadWhole(v, slot, data), c.read);
    }
    DirSlot inner;
    DosError scanned = Lookup(v, subCluster, "NOTHERE XXX", inner, true);
    if (scanned == DosError::FileNotFound) scanned = DosError::None;
    EXPECT_EQ(scanned, c.subScan);
    // A write through the damage fails without touching the image.
    unsigned first = EntryCluster(slot.entry);
    uint32_t size = EntrySize(slot.entry);
    if (looked == DosError::None && c.read != DosError::None && c.read != DosError::DiskError) {
      EXPECT_NE(FileWrite(v, first, size, size, content.data(), 100), DosError::None);
    }
    EXPECT_EQ(disk.bytes, before);
  }
}
