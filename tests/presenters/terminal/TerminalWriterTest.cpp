// The terminal presenter's output on a pipe standing in for the terminal:
// a frame far larger than the pipe takes arrives whole and in order through
// short writes; a pipe that stops draining holds the output up only until
// the end's deadline; the signals are heard while it waits; a reader that
// has gone breaks the output for good.
#include "presenters/terminal/TerminalWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace qw {
namespace {

using namespace std::chrono_literals;

// A pipe of one page, so that a frame needs many writes; its write end
// blocks or not.
class WriterPipe {
 public:
  explicit WriterPipe(bool blocks) {
    EXPECT_EQ(pipe(fds_), 0);
    fcntl(fds_[1], F_SETPIPE_SZ, 4096);
    if (!blocks) fcntl(fds_[1], F_SETFL, fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
    EXPECT_EQ(pipe(signals_), 0);
  }
  ~WriterPipe() {
    for (const int fd : {fds_[0], fds_[1], signals_[0], signals_[1]})
      if (fd >= 0) close(fd);
  }
  int read_fd() const { return fds_[0]; }
  int write_fd() const { return fds_[1]; }
  int signal_fd() const { return signals_[0]; }
  void Signal() const { ASSERT_EQ(write(signals_[1], "s", 1), 1); }
  void CloseReadEnd() { CloseEnd(0); }
  void CloseWriteEnd() { CloseEnd(1); }

 private:
  void CloseEnd(int end) {
    close(fds_[end]);
    fds_[end] = -1;
  }
  int fds_[2] = {-1, -1};
  int signals_[2] = {-1, -1};
};

// A frame of `size` bytes that shows where a byte went missing or twice.
std::string Frame(std::size_t size) {
  std::string frame;
  for (std::size_t i = 0; frame.size() < size; ++i) frame += std::to_string(i) + ";";
  frame.resize(size);
  return frame;
}

TEST(TerminalWriter, AFrameArrivesWholeThroughShortWrites) {
  for (const bool blocks : {false, true}) {
    WriterPipe pipe(blocks);
    const std::string frame = Frame(1 << 20);
    std::string got;
    // The terminal takes small reads, slower than the writer gives.
    std::thread reader([&] {
      char buffer[1000];
      ssize_t n;
      while ((n = read(pipe.read_fd(), buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    });
    {
      TerminalWriter writer(pipe.write_fd(), blocks, pipe.signal_fd(), nullptr);
      EXPECT_TRUE(writer.Send(frame)) << "blocks " << blocks;
      EXPECT_FALSE(writer.broken());
      pipe.CloseWriteEnd();  // the end of the output: the reader stops
    }
    reader.join();
    EXPECT_EQ(got.size(), frame.size()) << "blocks " << blocks;
    EXPECT_TRUE(got == frame) << "blocks " << blocks;
  }
}

// A terminal that takes nothing (stalled, or its reader stopped): once the
// run is to end, Send gives up at the deadline with the rest dropped.
TEST(TerminalWriter, APipeThatStopsDrainingHoldsTheEndOnlyUntilTheDeadline) {
  for (const bool blocks : {false, true}) {
    WriterPipe pipe(blocks);
    TerminalWriter writer(pipe.write_fd(), blocks, pipe.signal_fd(), nullptr);
    const auto deadline = TerminalWriter::Clock::now() + 100ms;
    writer.EndBy(deadline);
    EXPECT_FALSE(writer.Send(Frame(1 << 20))) << "blocks " << blocks;
    EXPECT_GE(TerminalWriter::Clock::now(), deadline) << "blocks " << blocks;
    EXPECT_FALSE(writer.broken());
    // Past the deadline nothing more waits: what does not fit is dropped at once.
    EXPECT_FALSE(writer.Send(Frame(8192))) << "blocks " << blocks;
  }
}

// A signal that comes while the output waits (SIGTERM to a stalled
// terminal's run) is heard at once, and can set the deadline that ends the
// wait.
TEST(TerminalWriter, TheSignalsAreHeardWhileItWaits) {
  WriterPipe pipe(false);
  int heard = 0;
  TerminalWriter* writer_seen = nullptr;
  TerminalWriter writer(pipe.write_fd(), false, pipe.signal_fd(), [&] {
    ++heard;
    char b;
    while (read(pipe.signal_fd(), &b, 1) == 1) {}
    writer_seen->EndBy(TerminalWriter::Clock::now());
  });
  writer_seen = &writer;
  fcntl(pipe.signal_fd(), F_SETFL, O_NONBLOCK);
  std::thread signaller([&] {
    std::this_thread::sleep_for(50ms);
    pipe.Signal();
  });
  EXPECT_FALSE(writer.Send(Frame(1 << 20)));  // no deadline until the signal: it waited for it
  signaller.join();
  EXPECT_EQ(heard, 1);
}

// The terminal hung up: what is written fails, and so does every Send
// after, without writing.
TEST(TerminalWriter, AReaderThatHasGoneBreaksTheOutput) {
  // The write to a pipe without its reader raises SIGPIPE, which the
  // presenter's own handler records; here it is ignored for the test.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  WriterPipe pipe(false);
  pipe.CloseReadEnd();
  TerminalWriter writer(pipe.write_fd(), false, pipe.signal_fd(), nullptr);
  EXPECT_FALSE(writer.Send("frame"));
  EXPECT_TRUE(writer.broken());
  EXPECT_FALSE(writer.Send("more"));
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace qw
