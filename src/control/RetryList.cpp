/*
 * Keeps a first-in, first-out queue for each operation; an operation outside 1 to 4 is ignored,
 * yields no problem and has size 0.
 */
#include "control/RetryList.h"

namespace qw {

void RetryList::Add(int operation, RetryProblem problem) {
  if (Known(operation)) waiting_[static_cast<std::size_t>(operation - 1)].push_back(problem);
}

std::optional<RetryProblem> RetryList::Take(int operation) {
  if (!Known(operation)) return std::nullopt;
  auto& list = waiting_[static_cast<std::size_t>(operation - 1)];
  if (list.empty()) return std::nullopt;
  // Copied first, because pop_front destroys the element that front refers to.
  const RetryProblem problem = list.front();
  list.pop_front();
  return problem;
}

std::size_t RetryList::size(int operation) const {
  return Known(operation) ? waiting_[static_cast<std::size_t>(operation - 1)].size() : 0;
}

}  // namespace qw
