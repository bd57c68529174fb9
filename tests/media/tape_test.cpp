// The cassette traps on a .CAS image: 8-byte aligned block markers.
#include <cstdio>

#include "machine/machine.h"
#include "media/tape.h"
#include "media_fixture.h"

namespace {

// Runs the trap at entry until it returns, as the processor does: a search
// that is not over leaves pc on the trap. `steps` counts the runs.
Z80State TapeTrap(uint16_t entry, uint8_t a = 0, long* steps = nullptr) {
  Z80State state = At(entry);
  state.af.high = a;
  long runs = 0;
  for (;;) {
    HandleBiosTrap(state);
    ++runs;
    if (state.pc.word != entry || runs > 1000000) break;
    state.pc.word = static_cast<uint16_t>(entry + 2);
  }
  if (steps) *steps = runs;
  return state;
}

const std::vector<uint8_t> Header(CassetteHeader, CassetteHeader + 8);

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

class TapeTest : public MediaTest {
 protected:
  void TearDown() override {
    if (tapeStream) std::fclose(tapeStream);
    tapeStream = nullptr;
    MediaTest::TearDown();
  }

  void Insert(const std::vector<uint8_t>& bytes, const char* mode = "r+b") {
    tapeStream = std::fopen(WriteFile("t.cas", bytes).c_str(), mode);
    ASSERT_NE(tapeStream, nullptr);
  }

  // Reads `count` bytes through TAPIN; every read must succeed.
  std::vector<uint8_t> ReadBytes(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      const Z80State after = TapeTrap(TrapTapin);
      EXPECT_FALSE(Carry(after)) << "byte " << i;
      bytes.push_back(after.af.high);
    }
    return bytes;
  }
};

TEST_F(TapeTest, WrittenBlocksReadBackWithFillerBeforeEachHeader) {
  Insert({});
  const std::vector<uint8_t> first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, second = {0xAA, 0xBB, 0xCC};
  for (const auto* block : {&first, &second}) {
    ASSERT_FALSE(Carry(TapeTrap(TrapTapoon)));
    for (uint8_t byte : *block) ASSERT_FALSE(Carry(TapeTrap(TrapTapout, byte)));
  }
  // Written bytes are in the file at once, not held in a buffer.
  EXPECT_EQ(ReadFile(Path("t.cas")), Join({Header, first, std::vector<uint8_t>(6, 0), Header, second}));

  std::rewind(tapeStream);
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion)));
  EXPECT_EQ(ReadBytes(10), first);
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion)));
  EXPECT_EQ(std::ftell(tapeStream), 32);
  EXPECT_EQ(ReadBytes(3), second);
  // The end of the tape fails once and rewinds it.
  EXPECT_TRUE(Carry(TapeTrap(TrapTapin)));
  EXPECT_EQ(TapeTrap(TrapTapin).af.high, 0x1F);
}

TEST_F(TapeTest, HeadersOffTheEightByteGridAreNeverFound) {
  Insert(Join({{1, 2, 3}, Header, std::vector<uint8_t>(5, 0)}));
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion)));
  EXPECT_EQ(std::ftell(tapeStream), 0) << "a failed search rewinds";
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion)));
}

TEST_F(TapeTest, SearchSkipsOtherBlocksAndStartsOverAfterTheEnd) {
  Insert(Join({std::vector<uint8_t>(16, 0x55), Header, {0x42}}));
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion)));
  EXPECT_EQ(ReadBytes(1), std::vector<uint8_t>{0x42});
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion)));
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion)));
  EXPECT_EQ(std::ftell(tapeStream), 24);
}

TEST_F(TapeTest, HeaderAfterPartOfABlockGoesToTheNextBoundary) {
  Insert(Join({Header, {9, 9, 9}}));
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion)));
  ReadBytes(3);
  ASSERT_FALSE(Carry(TapeTrap(TrapTapoon)));
  ASSERT_FALSE(Carry(TapeTrap(TrapTapout, 0x77)));
  EXPECT_EQ(ReadFile(Path("t.cas")), Join({Header, {9, 9, 9, 0, 0, 0, 0, 0}, Header, {0x77}}));
}

TEST_F(TapeTest, EmptyAndTruncatedImagesFailTheSearch) {
  Insert({});
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion)));
  EXPECT_TRUE(Carry(TapeTrap(TrapTapin)));
  std::fclose(tapeStream);
  Insert(Join({Header, {1, 2}, std::vector<uint8_t>(6, 0), {0x1F, 0xA6, 0xDE, 0xBA}}));
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion)));
  ReadBytes(2);
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion)));
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion))) << "the search starts again at the first header";
}

TEST_F(TapeTest, NoTapeFailsEveryCassetteTrap) {
  for (const uint16_t entry : {TrapTapion, TrapTapin, TrapTapoon, TrapTapout}) {
    Z80State state = At(entry);
    state.af.word = 0x1200;
    HandleBiosTrap(state);
    EXPECT_EQ(state.af.word, 0x1201) << std::hex << entry;
  }
}

TEST_F(TapeTest, WritesToAReadOnlyTapeReportFailure) {
  Insert(Join({Header, {1, 2, 3}}), "rb");
  EXPECT_TRUE(Carry(TapeTrap(TrapTapoon)));
  EXPECT_TRUE(Carry(TapeTrap(TrapTapout, 5)));
  std::rewind(tapeStream);
  EXPECT_FALSE(Carry(TapeTrap(TrapTapion))) << "reading still works";
  EXPECT_EQ(ReadBytes(3), (std::vector<uint8_t>{1, 2, 3}));
}

// A search through much more than one step's worth of blocks runs the trap
// again and again, each time a step further, and still ends where a short
// one would: at the header, or failed and rewound at the end of the image.
TEST_F(TapeTest, LongSearchesRunInStepsAndEndAtTheHeaderOrTheEnd) {
  const std::vector<uint8_t> zeros(1 << 20, 0);
  Insert(Join({zeros, Header, {0x42}}));
  long steps = 0;
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion, 0, &steps)));
  EXPECT_GT(steps, 16) << "one trap run read the whole megabyte";
  EXPECT_EQ(std::ftell(tapeStream), (1 << 20) + 8);
  EXPECT_EQ(ReadBytes(1), std::vector<uint8_t>{0x42});
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion)));
  EXPECT_EQ(std::ftell(tapeStream), 0) << "a failed search rewinds";
  ASSERT_FALSE(Carry(TapeTrap(TrapTapion))) << "and the next one finds the header again";
}

TEST_F(TapeTest, AStreamWithoutAnEndIsSearchedForALimitedLength) {
  tapeStream = std::fopen("/dev/zero", "rb");
  ASSERT_NE(tapeStream, nullptr);
  long steps = 0;
  EXPECT_TRUE(Carry(TapeTrap(TrapTapion, 0, &steps)));
  EXPECT_LT(steps, 1000000) << "the search never gave up";
  EXPECT_GT(steps, 1);
}
