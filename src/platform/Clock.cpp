/*
 * Takes the whole seconds and the fraction from one reading of the system clock, so the two belong
 * to the same instant.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace qw {

double SystemClock::SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Cuts to hundredths instead of rounding: 999 ms adds 0.99, never a full second.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         std::floor(static_cast<double>(ms) / 10.0) / 100.0;
}

}  // namespace qw
