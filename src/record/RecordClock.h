// The times of the learning record: the wall clock that dates each line and a
// monotonic clock that times each try (so a clock set back or forward during
// a run never gives a try a negative or inflated time). The writer asks; tests
// give fixed clocks.
#pragma once

#include <chrono>
#include <string>

namespace qw {

class RecordClock {
 public:
  virtual ~RecordClock() = default;
  virtual std::chrono::system_clock::time_point WallNow() = 0;
  virtual std::chrono::steady_clock::time_point MonotonicNow() = 0;
};

// The system's clocks.
class SystemRecordClock final : public RecordClock {
 public:
  std::chrono::system_clock::time_point WallNow() override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point MonotonicNow() override { return std::chrono::steady_clock::now(); }
};

// `when` in ISO 8601, UTC, with milliseconds: "2026-12-21T09:30:00.123Z".
std::string IsoTimeUtc(std::chrono::system_clock::time_point when);

}  // namespace qw
