// The time of day, for seeding the random sequence.
#pragma once

namespace qw {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with hundredths.
  virtual double SecondsSinceMidnight() = 0;
};

// The system's clock.
class SystemClock final : public Clock {
 public:
  double SecondsSinceMidnight() override;
};

// A clock that always tells the same time (--seed-time, tests).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(double seconds) : seconds_(seconds) {}
  double SecondsSinceMidnight() override { return seconds_; }

 private:
  double seconds_;
};

}  // namespace qw
