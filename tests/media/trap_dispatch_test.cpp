// The trap table: entries that only clear carry, DRVSTP, unknown addresses.
#include <cstring>

#include "media_fixture.h"

using TrapDispatchTest = MediaTest;

namespace {

Z80State Filled(uint16_t entry) {
  Z80State state = At(entry);
  state.af.word = 0x34FF;
  state.bc.word = 0x1122;
  state.de.word = 0x3344;
  state.hl.word = 0x5566;
  state.interruptState = 0;
  return state;
}

}  // namespace

TEST_F(TrapDispatchTest, CassetteStopAndMotorEntriesOnlyClearCarry) {
  for (const uint16_t entry : {TrapTapiof, TrapTapoof, TrapStmotr}) {
    Z80State expected = Filled(entry);
    expected.af.low = 0xFE;
    const Z80State after = RunTrap(Filled(entry));
    EXPECT_EQ(std::memcmp(&expected, &after, sizeof expected), 0) << std::hex << entry;
  }
}

TEST_F(TrapDispatchTest, DrvstpAndUnknownAddressesChangeNothing) {
  for (const uint16_t entry : {TrapDrvstp, uint16_t{0x4019}, uint16_t{0x0000}, uint16_t{0x00E2}}) {
    const Z80State before = Filled(entry);
    ::testing::internal::CaptureStdout();
    const Z80State after = RunTrap(before);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << std::hex << entry;
    if (entry == TrapDrvstp) {
      EXPECT_EQ(printed, "");
    } else {
      char expected[64];
      std::snprintf(expected, sizeof expected, "Unknown BIOS trap called at PC=%04Xh\n", entry);
      EXPECT_EQ(printed, expected);
    }
  }
}

TEST_F(TrapDispatchTest, DiskMessagesFollowVerbosityBitTwo) {
  machineConfig.verbose = 4;
  ::testing::internal::CaptureStdout();
  Z80State phydio = Filled(TrapPhydio);
  phydio.af.word = 0x0101;
  phydio.bc.word = 0x02F9;
  phydio.de.word = 0x0010;
  phydio.hl.word = 0xC000;
  RunTrap(phydio);
  Z80State check = Filled(TrapDskchg);
  check.af.word = 0x0100;
  RunTrap(check);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "WRITE DISK B: 2 sectors starting from 0010h [buffer at C000h]\nCHECK DISK B\n");
  machineConfig.verbose = 3;
  ::testing::internal::CaptureStdout();
  RunTrap(phydio);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
