#include "presenters/terminal/TerminalPresenter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "presenters/terminal/KeyDecoder.h"
#include "presenters/terminal/TerminalRenderer.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;

// How long the terminal may take to answer the start-up queries before the
// page is shown as characters.
constexpr std::chrono::milliseconds kQueryWait{300};

// --- what the signal handlers may touch -----------------------------------
// Handlers only record (a byte into the pipe) or, for a crash, give the
// terminal back with calls that are safe in a handler. One presenter at a
// time owns these.
int g_signal_pipe = -1;
int g_tty_fd = -1;
bool g_have_saved = false;
struct termios g_saved;
char g_restore_bytes[128];
std::size_t g_restore_size = 0;

constexpr int kRecordedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void OnSignal(int signo) {
  const int saved_errno = errno;
  if (g_signal_pipe >= 0) {
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = write(g_signal_pipe, &b, 1);
  }
  errno = saved_errno;
}

void OnCrash(int signo) {
  if (g_tty_fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(g_tty_fd, g_restore_bytes, g_restore_size);
    if (g_have_saved) tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  }
  signal(signo, SIG_DFL);
  raise(signo);
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      return;  // the terminal is gone (hung up): nothing more can be shown
    }
  }
}

bool SameTerminal(int a, int b) {
  if (!isatty(a) || !isatty(b)) return false;
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
}

// The answer to the device-attributes query (CSI ? n ; n ... c) at the start
// of `text`: its length, or 0 when `text` does not start with a whole one.
std::size_t DeviceAttributesAnswer(std::string_view text, bool& sixel) {
  if (text.size() < 4 || text.compare(0, 3, "\x1b[?") != 0) return 0;
  std::size_t i = 3;
  int attribute = 0;
  bool found_sixel = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      attribute = attribute * 10 + (c - '0');
    } else if (c == ';' || c == 'c') {
      if (attribute == 4) found_sixel = true;
      attribute = 0;
      if (c == 'c') {
        sixel = found_sixel;
        return i + 1;
      }
    } else {
      return 0;
    }
    ++i;
  }
  return 0;
}

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(int in_fd, int out_fd, const PresenterSettings& settings)
      : in_fd_(in_fd), out_fd_(out_fd), settings_(settings) {}

  ~TerminalPresenter() override {
    if (!finished_ && raw_) {
      SwallowAnswers();
      std::string out = TerminalRenderer::EmergencyRestore(kitty_);
      WriteAll(out_fd_, out);
    }
    GiveBack();
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
  }

  bool Start(std::string& error) {
    if (g_signal_pipe >= 0) {
      error = "the terminal is already in use";
      return false;
    }
    if (tcgetattr(in_fd_, &saved_) != 0) {
      error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
      return false;
    }
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    const char* colorterm = std::getenv("COLORTERM");
    const bool truecolor =
        colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    renderer_ = TerminalRenderer(truecolor ? ColorDepth::kTrueColor : ColorDepth::kAnsi16, PageOutput::kBlocks);

    g_tty_fd = out_fd_;
    g_saved = saved_;
    g_have_saved = true;
    const std::string restore = TerminalRenderer::EmergencyRestore(settings_.graphics != GraphicsChoice::kBlocks);
    g_restore_size = std::min(restore.size(), sizeof g_restore_bytes);
    std::memcpy(g_restore_bytes, restore.data(), g_restore_size);
    g_signal_pipe = pipe_[1];
    owns_signals_ = true;

    struct sigaction record {};
    record.sa_handler = OnSignal;
    sigemptyset(&record.sa_mask);
    record.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kRecordedSignals); ++i)
      sigaction(kRecordedSignals[i], &record, &old_recorded_[i]);
    struct sigaction crash {};
    crash.sa_handler = OnCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &crash, &old_crash_[i]);

    TakeRawMode();
    ReadSize();
    if (settings_.graphics != GraphicsChoice::kBlocks) {
      // Whether the terminal shows pixels: the kitty graphics query, then
      // the device attributes, which every terminal answers, so their answer
      // ends the wait for the first.
      WriteAll(out_fd_, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
      query_until_ = Clock::now() + kQueryWait;
      querying_ = true;
    }
    return true;
  }

  std::optional<Key> TakeKey(Screen&) override {
    if (keys_.empty()) Wait(std::chrono::nanoseconds(0));
    if (keys_.empty()) return std::nullopt;
    Key key = std::move(keys_.front());
    keys_.pop_front();
    if (break_before_ > 0) --break_before_;
    return key;
  }

  void WaitForKey(Screen& screen) override {
    Show(screen);
    while (keys_.empty() && !Pending()) {
      Wait(std::nullopt);
      AfterWait(screen);
    }
  }

  void Sleep(Screen& screen, std::chrono::microseconds duration) override {
    Show(screen);
    const auto deadline = Clock::now() + duration;
    for (;;) {
      if (quit_.kind != Interrupt::Kind::kNone) return;
      const auto now = Clock::now();
      if (now >= deadline) return;
      Wait(deadline - now);
      AfterWait(screen);
    }
  }

  Interrupt PendingInterrupt() override {
    if (quit_.kind != Interrupt::Kind::kNone) return quit_;
    if (break_) return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
    return {};
  }

  void ClearBreak() override {
    if (!break_) return;
    break_ = false;
    while (break_before_ > 0 && !keys_.empty()) {
      keys_.pop_front();
      --break_before_;
    }
    break_before_ = 0;
  }

  void Beep() override { WriteAll(out_fd_, "\a"); }

  void Finish(Screen& screen) override {
    if (finished_) return;
    finished_ = true;
    SwallowAnswers();
    std::string out;
    renderer_.Render(screen, out);
    renderer_.AppendRestore(screen, out);
    WriteAll(out_fd_, out);
    GiveBack();
  }

 private:
  bool Pending() const { return break_ || quit_.kind != Interrupt::Kind::kNone; }

  void TakeRawMode() {
    struct termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // Ctrl+C and Ctrl+Z come in as keys, so that the break key keeps its
    // place among the keys typed and a suspend gives the terminal back first.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSANOW, &raw);
    raw_ = true;
  }

  void GiveBack() {
    if (raw_) {
      tcsetattr(in_fd_, TCSANOW, &saved_);
      raw_ = false;
    }
    if (owns_signals_) {
      for (std::size_t i = 0; i < std::size(kRecordedSignals); ++i)
        sigaction(kRecordedSignals[i], &old_recorded_[i], nullptr);
      for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &old_crash_[i], nullptr);
      g_signal_pipe = -1;
      g_tty_fd = -1;
      g_have_saved = false;
      owns_signals_ = false;
    }
  }

  void ReadSize() {
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      renderer_.SetTerminalSize(ws.ws_row, ws.ws_col);
    }
  }

  // Sends the screen's changes.
  void Show(Screen& screen) {
    if (screen.mode() == DisplayMode::kGraphics) ChoosePageOutput();
    frame_.clear();
    renderer_.Render(screen, frame_);
    if (!frame_.empty()) WriteAll(out_fd_, frame_);
  }

  void ChoosePageOutput() {
    if (page_chosen_) return;
    while (querying_ && Clock::now() < query_until_) Wait(query_until_ - Clock::now());
    EndQuery();
    page_chosen_ = true;
    PageOutput page = PageOutput::kBlocks;
    if (settings_.graphics == GraphicsChoice::kPixels)
      page = kitty_ ? PageOutput::kKitty : PageOutput::kSixel;
    else if (settings_.graphics == GraphicsChoice::kAuto)
      page = kitty_ ? PageOutput::kKitty : (sixel_ ? PageOutput::kSixel : PageOutput::kBlocks);
    renderer_.SetPageOutput(page);
  }

  // The terminal's answers to the start-up queries must not come after the
  // end, where the shell would take them for typed text.
  void SwallowAnswers() {
    while (querying_ && Clock::now() < query_until_) Wait(query_until_ - Clock::now());
  }

  // Gives up waiting for the answers: what came meanwhile is keys.
  void EndQuery() {
    if (!querying_) return;
    querying_ = false;
    Decode(held_input_);
    held_input_.clear();
  }

  // Takes the answers to the start-up queries out of what was read.
  void Filter(std::string_view bytes) {
    held_input_.append(bytes);
    for (;;) {
      const std::size_t apc = held_input_.find("\x1b_G");
      if (apc == std::string::npos) break;
      const std::size_t end = held_input_.find("\x1b\\", apc);
      if (end == std::string::npos) break;
      if (held_input_.compare(apc, end - apc, "\x1b_Gi=31;OK") == 0) kitty_ = true;
      held_input_.erase(apc, end + 2 - apc);
    }
    for (std::size_t at = held_input_.find("\x1b[?"); at != std::string::npos;
         at = held_input_.find("\x1b[?", at + 1)) {
      bool sixel = false;
      const std::size_t size = DeviceAttributesAnswer(std::string_view(held_input_).substr(at), sixel);
      if (size == 0) continue;
      sixel_ = sixel;
      held_input_.erase(at, size);
      EndQuery();
      return;
    }
  }

  void Decode(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t taken = decoder_.Push(bytes);
      bytes.remove_prefix(taken);
      const std::size_t before = keys_.size();
      Drain();
      if (taken == 0 && keys_.size() == before) break;  // neither room nor keys: drop the rest
    }
    Drain();
  }

  void Drain() {
    while (auto key = decoder_.Next()) Deliver(*key);
    escape_until_ = decoder_.Waiting()
                        ? std::optional(Clock::now() + std::chrono::milliseconds(KeyDecoder::kEscapeWaitMs))
                        : std::nullopt;
  }

  void Deliver(const DecodedKey& key) {
    switch (key.kind) {
      case DecodedKey::Kind::kKey: keys_.push_back(key.key); break;
      case DecodedKey::Kind::kBreak:
        break_ = true;
        break_before_ = keys_.size();
        break;
      case DecodedKey::Kind::kSuspend: suspend_ = true; break;
    }
  }

  // One wait in poll() for keys, signals or the end of `timeout` (none:
  // no end), taking in what arrived.
  void Wait(std::optional<std::chrono::nanoseconds> timeout) {
    auto now = Clock::now();
    std::optional<Clock::time_point> until;
    if (timeout) until = now + *timeout;
    if (escape_until_ && (!until || *escape_until_ < *until)) until = escape_until_;
    if (querying_ && (!until || query_until_ < *until)) until = query_until_;
    struct timespec ts {};
    struct timespec* tsp = nullptr;
    if (until) {
      const auto left = std::max(std::chrono::nanoseconds(0), std::chrono::nanoseconds(*until - now));
      ts.tv_sec = static_cast<time_t>(left.count() / 1000000000);
      ts.tv_nsec = static_cast<long>(left.count() % 1000000000);
      tsp = &ts;
    }
    pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {input_open_ ? in_fd_ : -1, POLLIN, 0}};
    const int n = ppoll(fds, 2, tsp, nullptr);
    if (n < 0) return;  // a signal: its byte is in the pipe for the next wait
    if (fds[0].revents & POLLIN) ReadSignals();
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    now = Clock::now();
    if (escape_until_ && now >= *escape_until_) {
      escape_until_.reset();
      if (auto key = decoder_.Force()) Deliver(*key);
      Drain();
    }
    if (querying_ && now >= query_until_) EndQuery();
  }

  void ReadInput() {
    char buffer[4096];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      if (querying_)
        Filter(std::string_view(buffer, static_cast<std::size_t>(n)));
      else
        Decode(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal hung up: the run ends as on SIGHUP.
      input_open_ = false;
      if (quit_.kind == Interrupt::Kind::kNone) quit_ = {Interrupt::Kind::kQuit, SignalStatus(SIGHUP), {}};
    }
  }

  void ReadSignals() {
    unsigned char signals[64];
    ssize_t n;
    while ((n = read(pipe_[0], signals, sizeof signals)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        const int signo = signals[i];
        if (signo == SIGINT) {
          break_ = true;
          break_before_ = keys_.size();
        } else if (signo == SIGTERM || signo == SIGHUP) {
          if (quit_.kind == Interrupt::Kind::kNone) quit_ = {Interrupt::Kind::kQuit, SignalStatus(signo), {}};
        } else if (signo == SIGWINCH) {
          resized_ = true;
        } else if (signo == SIGCONT) {
          continued_ = true;
        } else if (signo == SIGTSTP) {
          suspend_ = true;
        }
      }
    }
  }

  // Acts on what the wait recorded: a suspend, a resume, a resize.
  void AfterWait(Screen& screen) {
    if (suspend_ && quit_.kind == Interrupt::Kind::kNone) {
      suspend_ = false;
      Suspend(screen);
    }
    suspend_ = false;
    if (continued_) {
      continued_ = false;
      TakeRawMode();
      resized_ = true;
    }
    if (resized_) {
      resized_ = false;
      ReadSize();
      renderer_.Invalidate();
      Show(screen);
    }
  }

  void Suspend(Screen& screen) {
    std::string out;
    renderer_.AppendRestore(screen, out);
    out += "\x1b[25;1H\r\n";
    WriteAll(out_fd_, out);
    tcsetattr(in_fd_, TCSANOW, &saved_);
    raw_ = false;
    struct sigaction deflt {
    }, mine{};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(SIGTSTP, &deflt, &mine);
    raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &mine, nullptr);
    TakeRawMode();
    ReadSize();
    renderer_.Invalidate();
    Show(screen);
  }

  int in_fd_;
  int out_fd_;
  PresenterSettings settings_;
  int pipe_[2] = {-1, -1};
  struct termios saved_ {};
  struct sigaction old_recorded_[std::size(kRecordedSignals)]{};
  struct sigaction old_crash_[std::size(kCrashSignals)]{};
  bool owns_signals_ = false;
  bool raw_ = false;
  bool finished_ = false;
  bool input_open_ = true;

  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  std::string frame_;
  std::deque<Key> keys_;
  std::optional<Clock::time_point> escape_until_;

  bool break_ = false;
  std::size_t break_before_ = 0;  // keys in the queue typed before the break key
  Interrupt quit_;
  bool suspend_ = false;
  bool continued_ = false;
  bool resized_ = false;

  bool querying_ = false;
  Clock::time_point query_until_{};
  std::string held_input_;
  bool page_chosen_ = false;
  bool kitty_ = false;
  bool sixel_ = false;
};

}  // namespace

bool TerminalAvailable() { return SameTerminal(STDIN_FILENO, STDOUT_FILENO); }

std::unique_ptr<Presenter> MakeTerminalPresenterOn(int in_fd, int out_fd, const PresenterSettings& settings,
                                                   std::string& error) {
  if (!SameTerminal(in_fd, out_fd)) {
    error = "standard input and output are not one terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) {
    error = "this terminal (TERM=dumb) cannot place the cursor";
    return nullptr;
  }
  auto presenter = std::make_unique<TerminalPresenter>(in_fd, out_fd, settings);
  if (!presenter->Start(error)) return nullptr;
  return presenter;
}

std::unique_ptr<Presenter> MakeTerminalPresenter(const PresenterSettings& settings, std::string& error) {
  return MakeTerminalPresenterOn(STDIN_FILENO, STDOUT_FILENO, settings, error);
}

}  // namespace qw
