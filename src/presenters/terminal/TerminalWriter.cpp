/*
 * Send writes until nothing is left, and turns to WaitToWrite when the terminal takes no more, or
 * before each piece on a blocking descriptor. WaitToWrite polls the terminal and the signal
 * descriptor together and checks the deadline anew each round, so one set by the signal callback
 * counts at once.
 */
#include "presenters/terminal/TerminalWriter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qw {
namespace {

int MillisecondsUntil(TerminalWriter::Clock::time_point until) {
  // Rounded up: 0.4 ms left gives 1, where 0 would make poll return at once and its caller spin. A
  // past deadline gives 0, as poll takes a negative timeout for no limit.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TerminalWriter::Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

bool TerminalWriter::Send(std::string_view data) {
  const std::size_t piece = blocks_ ? kBlockingPiece : data.size();
  while (!data.empty()) {
    if (broken_) return false;
    if (blocks_ && !WaitToWrite()) return false;
    const ssize_t n = write(fd_, data.data(), std::min(data.size(), piece));
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitToWrite()) return false;
    } else {
      broken_ = true;
      return false;
    }
  }
  return true;
}

bool TerminalWriter::WaitToWrite() {
  for (;;) {
    int timeout_ms = -1;
    if (deadline_) {
      if (Clock::now() >= *deadline_) return false;
      timeout_ms = MillisecondsUntil(*deadline_);
    }
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {signal_fd_, POLLIN, 0}};
    const int n = poll(fds, 2, timeout_ms);
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    if ((fds[1].revents & POLLIN) && on_signal_) on_signal_();
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      broken_ = true;
      return false;
    }
    if (fds[0].revents & POLLOUT) return true;
  }
}

}  // namespace qw
