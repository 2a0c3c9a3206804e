/*
 * Formats a wall clock time by splitting it into whole seconds for gmtime_r and a millisecond
 * remainder for the fraction.
 */
#include "record/RecordClock.h"

#include <cstdio>
#include <ctime>

namespace qw {

std::string IsoTimeUtc(std::chrono::system_clock::time_point when) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // Floor to the millisecond, also before 1970, so the seconds and the
  // milliseconds agree.
  const auto ms_since_epoch = std::chrono::floor<milliseconds>(when.time_since_epoch()).count();
  auto seconds = ms_since_epoch / 1000;
  auto ms = ms_since_epoch % 1000;
  // Division truncates toward zero, so -1 ms gives 0 seconds and -1 ms; this turns them into -1
  // and 999, the last millisecond of 1969.
  if (ms < 0) {
    ms += 1000;
    seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

}  // namespace qw
