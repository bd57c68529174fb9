// The real-time clock: four blocks of 13 registers, block 0 the local time
// (read from the host, or fixed for deterministic runs), blocks 1-3 CMOS.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "devices/rtc.h"

uint8_t cmos[CmosSize];
bool cmosDirty;
uint8_t rtcRegister;
uint8_t rtcMode;

namespace {

bool timeFixed;
std::tm fixedTime;
std::time_t cachedSecond = -1;
std::tm cachedTime;

const std::tm& LocalTime() {
  if (timeFixed) return fixedTime;
  const std::time_t now = std::time(nullptr);
  if (now != cachedSecond) {
    if (localtime_r(&now, &cachedTime)) {
      cachedSecond = now;
    } else {
      std::memset(&cachedTime, 0, sizeof cachedTime);
      cachedTime.tm_year = 80;
      cachedTime.tm_mday = 1;
    }
  }
  return cachedTime;
}

uint8_t TimeRegister(int reg) {
  const std::tm& t = LocalTime();
  const int month = t.tm_mon + 1;
  const int years = t.tm_year + 1900 - 1980;
  switch (reg) {
    case 0: return static_cast<uint8_t>(t.tm_sec % 10);
    case 1: return static_cast<uint8_t>(t.tm_sec / 10);
    case 2: return static_cast<uint8_t>(t.tm_min % 10);
    case 3: return static_cast<uint8_t>(t.tm_min / 10);
    case 4: return static_cast<uint8_t>(t.tm_hour % 10);
    case 5: return static_cast<uint8_t>(t.tm_hour / 10);
    case 6: return static_cast<uint8_t>(t.tm_wday);
    case 7: return static_cast<uint8_t>(t.tm_mday % 10);
    case 8: return static_cast<uint8_t>(t.tm_mday / 10);
    case 9: return static_cast<uint8_t>(month % 10);
    case 10: return static_cast<uint8_t>(month / 10);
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

  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Day of the week by Zeller's congruence, independent of the host's zone.
  const int m = month < 3 ? month + 12 : month;
  const int y = month < 3 ? year - 1 : year;
  const int saturdayBased = (day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
  t.tm_wday = (saturdayBased + 6) % 7;
  fixedTime = t;
  timeFixed = true;
  return true;
}

void RtcFollowHostTime() {
  timeFixed = false;
  cachedSecond = -1;
}
