/*
 * Checks a date and time at fixed positions and rewrites it in place as UTC. ToUtcTime reads the
 * fields with Digits, bounds them, finds where the zone starts after any fraction, and finishes
 * early when the offset is zero. Otherwise it turns the date into minutes since 1970, takes the
 * offset off and goes back through CivilFromDays. The string is changed only after the last check,
 * so a false return leaves it as it came.
 */
#include "recordformat/RecordTime.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace qw {
namespace {

// The `count` digits at `at` as a number; false when one is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  // The caller makes sure that all the digits lie within the text, as nothing here checks its
  // length.
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12 already, as it indexes the table; ToUtcTime tests it before the day
  // for that reason.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day last: February 2026 belongs to 2025
  // here.
  year -= month <= 2;
  // Division truncates toward zero, so 399 is taken off first to round a negative year down: -1
  // falls in era -1, as its year 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // (153 * m + 2) / 5 is the days before month m counted from March: 31 for April (m = 1), 61 for
  // May (m = 2).
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
}

}  // namespace

bool ToUtcTime(std::string& time) {
  // YYYY-MM-DDTHH:MM:SS, then any fraction, then Z or +HH:MM / -HH:MM.
  constexpr std::size_t kSeconds = 17;
  // The shortest form is 19 characters and "Z"; this length also covers the fixed positions read
  // below.
  if (time.size() < 20) return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const std::string_view t(time);
  if (!Digits(t, 0, 4, year) || t[4] != '-' || !Digits(t, 5, 2, month) || t[7] != '-' || !Digits(t, 8, 2, day) ||
      (t[10] != 'T' && t[10] != 't') || !Digits(t, 11, 2, hour) || t[13] != ':' || !Digits(t, 14, 2, minute) ||
      t[16] != ':' || !Digits(t, kSeconds, 2, second))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 60)  // 60: a leap second
    return false;
  std::size_t at = 19;
  if (t[at] == '.') {
    const std::size_t first = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == first) return false;
  }
  if (at >= t.size()) return false;
  const std::size_t zone = at;
  int offset_minutes = 0;
  if (t[zone] == 'Z' || t[zone] == 'z') {
    if (zone + 1 != t.size()) return false;
  } else {
    int offset_hour = 0, offset_minute = 0;
    if ((t[zone] != '+' && t[zone] != '-') || zone + 6 != t.size() || !Digits(t, zone + 1, 2, offset_hour) ||
        t[zone + 3] != ':' || !Digits(t, zone + 4, 2, offset_minute) || offset_hour > 23 || offset_minute > 59)
      return false;
    offset_minutes = (t[zone] == '-' ? -1 : 1) * (offset_hour * 60 + offset_minute);
  }
  if (offset_minutes == 0) {
    // Most times are the writer's own, and stay as they are.
    if (t[10] == 'T' && t[zone] == 'Z') return true;
    time[10] = 'T';
    time.replace(zone, std::string::npos, "Z");
    return true;
  }
  const std::int64_t minutes = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 1440 +
                               hour * 60 + minute - offset_minutes;
  // Rounds down before 1970 too: minute -1 is day -1, minute 1439 of it.
  const std::int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
  const auto of_day = static_cast<int>(minutes - days * 1440);
  std::int64_t utc_year = 0;
  unsigned utc_month = 0, utc_day = 0;
  CivilFromDays(days, utc_year, utc_month, utc_day);
  // An offset can carry the first or last day of the range into year -1 or 10000, which four
  // digits cannot write.
  if (utc_year < 0 || utc_year > 9999) return false;
  char head[32];
  std::snprintf(head, sizeof head, "%04d-%02u-%02uT%02d:%02d:", static_cast<int>(utc_year), utc_month, utc_day,
                of_day / 60, of_day % 60);
  // The seconds and the fraction as they were.
  time = head + time.substr(kSeconds, zone - kSeconds) + "Z";
  return true;
}

}  // namespace qw
