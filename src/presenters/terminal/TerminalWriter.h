// The terminal presenter's output: every frame, restore and bell goes to
// the terminal through Send, which writes all of it (however short the
// writes the terminal takes), hears the signals while the terminal is slow
// to take it, and gives up at the end's deadline once the run is to end, so
// that the run ends within a second whatever the terminal does.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace qw {

class TerminalWriter {
 public:
  using Clock = std::chrono::steady_clock;
  // A descriptor that blocks is written in pieces of this many bytes, each
  // once poll says there is room, so that one write cannot hold the end up
  // for long.
  static constexpr std::size_t kBlockingPiece = 256;

  // Writes to `fd`, which `blocks` or not. While it waits for room,
  // `on_signal` is called whenever `signal_fd` is readable.
  TerminalWriter(int fd, bool blocks, int signal_fd, std::function<void()> on_signal)
      : fd_(fd), blocks_(blocks), signal_fd_(signal_fd), on_signal_(std::move(on_signal)) {}

  // Writes `data`; says whether all of it went. Once the deadline has
  // passed or the terminal is gone, what is left is dropped.
  bool Send(std::string_view data);

  // From now on output may wait only until `deadline`.
  void EndBy(Clock::time_point deadline) { deadline_ = deadline; }

  // The terminal is gone (hung up): nothing more can be shown.
  bool broken() const { return broken_; }

 private:
  // Waits until the descriptor takes output, hearing the signals meanwhile;
  // false when the deadline passed first or the terminal is gone.
  bool WaitToWrite();

  int fd_;
  bool blocks_;
  int signal_fd_;
  std::function<void()> on_signal_;
  std::optional<Clock::time_point> deadline_;
  bool broken_ = false;
};

}  // namespace qw
