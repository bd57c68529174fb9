// The logger: a host's sink receives every message, whole, with its channel
// and level; the default sink sends each level to its stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/user_input.h"
#include "support/log.h"
#include "support/machine_config.h"
#include "support/messages.h"

namespace {

struct Message {
  LogChannel channel;
  LogLevel level;
  std::string text;
  bool operator==(const Message&) const = default;
};

std::vector<Message> received;

void Record(LogChannel channel, LogLevel level, const char* text) { received.push_back({channel, level, text}); }

void PrintTo(const Message& m, std::ostream* out) {
  *out << "{" << static_cast<int>(m.channel) << ", " << static_cast<int>(m.level) << ", \"" << m.text << "\"}";
}

class Logger : public ::testing::Test {
 protected:
  void SetUp() override {
    machineConfig = MachineConfig{};
    ResetUserInput();
    received.clear();
  }
  void TearDown() override {
    SetLogSink(nullptr);
    ClearMessage();
    machineConfig = MachineConfig{};
  }
};

TEST_F(Logger, AHostSinkReceivesEveryMessageWholeAndNothingIsPrinted) {
  // Not verbose: the default sink would drop the progress and trace
  // messages, an installed sink still gets them.
  const std::string longName = std::string(3000, 'x') + ".dsk";
  machineConfig.diskListA[0] = "one.dsk";
  machineConfig.diskListA[1] = longName.c_str();
  machineConfig.diskListA[2] = nullptr;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(SetLogSink(Record), DefaultLogSink);
  Say("  Cartridge %c: ", 'A');
  Log(LogChannel::Media, LogLevel::Trace, "CHECK DISK %c\n", 'B');
  NextDisk(0);  // a name too long for a file: its reason logged, and shown
  Log(LogChannel::Host, LogLevel::Report, "frames %ld\n", 20L);
  Log(LogChannel::State, LogLevel::Error, "vexa-headless: cannot save the state to '%s'\n", "x.sta");
  EXPECT_EQ(SetLogSink(nullptr), Record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  const std::string disk = "\n Disk A: " + longName + " NOT inserted \n File name too long \n\n";
  const std::vector<Message> expected = {
      {LogChannel::Startup, LogLevel::Progress, "  Cartridge A: "},
      {LogChannel::Media, LogLevel::Trace, "CHECK DISK B\n"},
      {LogChannel::Media, LogLevel::Error, "Disk A: " + longName + " not inserted: File name too long\n"},
      {LogChannel::Host, LogLevel::Report, "frames 20\n"},
      {LogChannel::State, LogLevel::Error, "vexa-headless: cannot save the state to 'x.sta'\n"},
  };
  EXPECT_EQ(received, expected);
  ASSERT_NE(messageText, nullptr);
  EXPECT_EQ(std::string(messageText), disk);
}

TEST_F(Logger, TheDefaultSinkSendsEachLevelToItsStream) {
  const struct {
    LogLevel level;
    uint8_t verbose;
    bool toOutput;
    bool toError;
  } cases[] = {
      {LogLevel::Progress, 0, false, false}, {LogLevel::Progress, 1, true, false}, {LogLevel::Trace, 3, false, false},
      {LogLevel::Trace, 4, true, false},     {LogLevel::Info, 0, true, false},     {LogLevel::Report, 0, false, true},
      {LogLevel::Error, 0, false, true},
  };
  for (const auto& c : cases) {
    machineConfig.verbose = c.verbose;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Log(LogChannel::Startup, c.level, "%s %d\n", "level", static_cast<int>(c.level));
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string text = "level " + std::to_string(static_cast<int>(c.level)) + "\n";
    SCOPED_TRACE(text + "verbose " + std::to_string(c.verbose));
    EXPECT_EQ(output, c.toOutput ? text : "");
    EXPECT_EQ(error, c.toError ? text : "");
  }
}

}  // namespace
