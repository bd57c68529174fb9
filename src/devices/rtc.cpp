// The real-time clock: four blocks of 13 registers, block 0 the local time
// (started from the host's time or a fixed one, then counting emulated
// time), blocks 1-3 CMOS.
#include "devices/rtc.h"
#include "support/calendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

uint8_t cmos[CmosSize];
bool cmosDirty;
uint8_t rtcRegister;
uint8_t rtcMode;
uint64_t rtcElapsedCycles;

namespace {

constexpr uint64_t kCyclesPerSecond = 3579545;  // the processor's clock
constexpr int64_t kSecondsPerDay = 86400;

// Local times are counted as seconds since 1970-01-01 00:00 of the local
// calendar, in 64 bits: no time_t, which may be 32 bits and end in 2038.
bool timeFixed;
int64_t fixedStart;
bool started;
int64_t startSeconds;

struct CalendarTime {
  int64_t year;
  int month, day, hour, minute, second;
  int weekday;  // 0 = Sunday
};

CalendarTime CivilFromSeconds(int64_t seconds) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) rest += kSecondsPerDay, --days;
  CalendarTime t{};
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  const int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
  t.weekday = static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  t.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = yearOfEra + era * 400 + (t.month <= 2);
  return t;
}

// The host's local time. The zone's offset comes from the C library, which
// speaks time_t: past its range the offset is taken 28 years earlier (the
// same weekdays and leap years, from 1901 to 2099).
int64_t HostLocalSeconds() {
  using namespace std::chrono;
  const int64_t utc = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  constexpr int64_t kTwentyEightYears = 10227 * kSecondsPerDay;
  constexpr int64_t kLargestTime = static_cast<int64_t>(std::numeric_limits<std::time_t>::max());
  int64_t probe = utc;
  while (probe > kLargestTime) probe -= kTwentyEightYears;
  const std::time_t time = static_cast<std::time_t>(probe);
  std::tm local{};
  if (!localtime_r(&time, &local)) return utc;
  const int64_t localProbe = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * kSecondsPerDay +
                             local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return utc + (localProbe - probe);
}

CalendarTime Now() {
  if (!started) RtcStart();
  return CivilFromSeconds(startSeconds + static_cast<int64_t>(rtcElapsedCycles / kCyclesPerSecond));
}

uint8_t TimeRegister(int reg) {
  const CalendarTime t = Now();
  const int years = static_cast<int>(t.year - 1980);
  switch (reg) {
    case 0: return static_cast<uint8_t>(t.second % 10);
    case 1: return static_cast<uint8_t>(t.second / 10);
    case 2: return static_cast<uint8_t>(t.minute % 10);
    case 3: return static_cast<uint8_t>(t.minute / 10);
    case 4: return static_cast<uint8_t>(t.hour % 10);
    case 5: return static_cast<uint8_t>(t.hour / 10);
    case 6: return static_cast<uint8_t>(t.weekday);
    case 7: return static_cast<uint8_t>(t.day % 10);
    case 8: return static_cast<uint8_t>(t.day / 10);
    case 9: return static_cast<uint8_t>(t.month % 10);
    case 10: return static_cast<uint8_t>(t.month / 10);
    case 11: return static_cast<uint8_t>(years % 10);
    default: return static_cast<uint8_t>((years / 10 + (years / 100) * 6) & 0x0F);
  }
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

uint8_t RtcRead(int reg) {
  reg &= 0x0F;
  if (reg == 13) return rtcMode | 0xF0;
  if (reg >= 14) return 0xFF;
  const int block = rtcMode & 3;
  if (block != 0) return cmos[block * 13 + reg] | 0xF0;
  return TimeRegister(reg) | 0xF0;
}

void RtcWrite(int reg, uint8_t value) {
  reg &= 0x0F;
  if (reg == 13) {
    rtcMode = value;
  } else if (reg < 13) {
    const int block = rtcMode & 3;
    cmos[block * 13 + reg] = value;
    if (block >= 2) cmosDirty = true;
  }
}

bool RtcFixTime(const char* text) {
  int year, month, day, hour, minute, second, length = 0;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &length) != 6 ||
      length != 19 || text[length] != '\0')
    return false;
  static constexpr int DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2079 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
      minute < 0 || second < 0)
    return false;
  const int days = DaysInMonth[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  if (day < 1 || day > days) return false;

  fixedStart = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  timeFixed = true;
  RtcStart();
  return true;
}

void RtcFollowHostTime() {
  timeFixed = false;
  RtcStart();
}

void RtcStart() {
  startSeconds = timeFixed ? fixedStart : HostLocalSeconds();
  rtcElapsedCycles = 0;
  started = true;
}

RtcPosition RtcGetPosition() {
  if (!started) RtcStart();
  return {startSeconds, rtcElapsedCycles};
}

void RtcSetPosition(const RtcPosition& position) {
  startSeconds = position.startSeconds;
  rtcElapsedCycles = position.elapsedCycles;
  started = true;
}
