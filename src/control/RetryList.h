// The problems to ask again (--retry-missed): for each operation, the
// problems a learner's record leaves wrong after the third try, oldest
// first. main fills the Program's list from the record before the run; each
// problem set takes from the front of its operation's list, one problem at
// a time, before it asks fresh ones. Empty unless the option is given.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>

namespace qw {

struct RetryProblem {
  double a = 0;  // for division the dividend
  double b = 0;  // for division the divisor
};

class RetryList {
 public:
  // Appends to `operation`'s list (1 Addition to 4 Division; others are
  // ignored).
  void Add(int operation, RetryProblem problem);
  // Takes the oldest problem of `operation`, if any is left.
  std::optional<RetryProblem> Take(int operation);
  std::size_t size(int operation) const;

 private:
  static bool Known(int operation) { return operation >= 1 && operation <= 4; }
  std::array<std::deque<RetryProblem>, 4> waiting_;
};

}  // namespace qw
