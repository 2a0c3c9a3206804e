#include "presenters/terminal/TerminalPresenter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>  // major(), minor()
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "presenters/terminal/EscapeSequences.h"
#include "presenters/terminal/KeyDecoder.h"
#include "presenters/terminal/TerminalRenderer.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;

// What the presenter itself sends (the frames are the renderer's); the
// bytes are in the one table of escape sequences.
using esc::kBell;
using esc::kBelowTheGrid;
using esc::kDeviceAttributesQuery;
using esc::kKittyQuery;
using esc::kNextLine;

// How long the terminal may take to answer the queries before the page is
// shown as characters.
constexpr std::chrono::milliseconds kQueryWait{300};
// Once the run is to end (a signal, a hang-up), how long output may still
// wait for a terminal that does not take it; what is left then is dropped,
// so that the run ends within a second whatever the terminal does.
constexpr std::chrono::milliseconds kEndWriteBudget{400};
// Keys typed ahead and not yet taken; past this they are dropped with a
// beep, as a PC's keyboard buffer does (it held 15; pastes of answers need
// more).
constexpr std::size_t kMaxWaitingKeys = 4096;
// A flood of dropped keys beeps once in this while, not once a key.
constexpr std::chrono::milliseconds kDropBeepGap{250};
constexpr char kNoPixelsNote[] = "qwizard: the terminal showed no pixels; --graphics=blocks shows the page\n";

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

// The break key from outside, a resize, a resume, a stop.
constexpr int kControlSignals[] = {SIGINT, SIGWINCH, SIGCONT, SIGTSTP};
// Every signal whose own action ends the process and that a handler can
// catch: each ends the run in order with 128 + its number.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                               SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

bool IsEndSignal(int signo) {
  return std::find(std::begin(kEndSignals), std::end(kEndSignals), signo) != std::end(kEndSignals);
}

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
    // The descriptor does not block: a terminal that reads nothing cannot
    // hold the crash up.
    [[maybe_unused]] const ssize_t n = write(g_tty_fd, g_restore_bytes, g_restore_size);
    if (g_have_saved) tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  }
  signal(signo, SIG_DFL);
  raise(signo);
}

bool SameTerminal(int a, int b) {
  if (!isatty(a) || !isatty(b)) return false;
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
}

int OpenTerminal(const char* name) { return open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

#ifdef __linux__
// A pseudo-terminal opened by the name its device number gives, when that
// name is the very file `st` describes (another /dev/pts, as in a
// container, has other terminals under the same numbers). -1 otherwise.
int OpenPseudoTerminal(const struct stat& st) {
  constexpr unsigned kPseudoTerminalMajor = 136;  // /dev/pts/N is (136, N)
  if (!S_ISCHR(st.st_mode) || major(st.st_rdev) != kPseudoTerminalMajor) return -1;
  char name[32];
  std::snprintf(name, sizeof name, "/dev/pts/%u", minor(st.st_rdev));
  const int tty = OpenTerminal(name);
  if (tty < 0) return -1;
  struct stat opened {};
  if (fstat(tty, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino ||
      opened.st_rdev != st.st_rdev) {
    close(tty);
    return -1;
  }
  return tty;
}
#endif

// The terminal of `fd` opened once more, not blocking: a descriptor of the
// program's own, so that the shell's (shared with standard input and output)
// keeps its flags. -1 when it cannot be had.
int OpenNonBlocking(int fd) {
#ifdef __linux__
  // A pseudo-terminal, as most are, is found without asking for its name,
  // which goes through /proc and costs several times the open.
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    const int tty = OpenPseudoTerminal(st);
    if (tty >= 0) return tty;
  }
#endif
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  const int tty = OpenTerminal(name);
  if (tty < 0) return -1;
  if (!SameTerminal(tty, fd)) {
    close(tty);
    return -1;
  }
  return tty;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Terminals known to show no pixels and to act on a query they do not take:
// tmux sets the pane title from the kitty query, screen likewise, and the
// Linux console prints it.
bool KnownWithoutPixels(const TerminalHost& host) {
  return host.multiplexer || StartsWith(host.term, "screen") || StartsWith(host.term, "tmux") || host.term == "linux";
}

int MillisecondsUntil(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(int in_fd, int out_fd, const PresenterSettings& settings, const TerminalHost& host)
      : in_fd_(in_fd),
        out_fd_(out_fd),
        settings_(settings),
        host_(host),
        renderer_(host.truecolor ? ColorDepth::kTrueColor : ColorDepth::kAnsi16, PageOutput::kBlocks,
                  settings.blocks == BlockChoice::kSextants || host.draws_sextants ? BlockSet::kSextants
                                                                                   : BlockSet::kCommon) {}

  ~TerminalPresenter() override {
    if (!finished_ && raw_) {
      SwallowAnswers();
      Send(TerminalRenderer::EmergencyRestore(settings_.graphics != GraphicsChoice::kBlocks));
    }
    GiveBack();
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
    if (tty_ >= 0) close(tty_);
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
    tty_ = OpenNonBlocking(out_fd_);

    g_tty_fd = tty_ >= 0 ? tty_ : out_fd_;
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
    for (std::size_t i = 0; i < std::size(kControlSignals); ++i)
      sigaction(kControlSignals[i], &record, &old_control_[i]);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
      sigaction(kEndSignals[i], nullptr, &old_end_[i]);
      // One the program was started with ignored (nohup, a background
      // job) stays ignored.
      if (old_end_[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &record, nullptr);
    }
    struct sigaction crash {};
    crash.sa_handler = OnCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &crash, &old_crash_[i]);

    TakeRawMode();
    ReadSize();
    return true;
  }

  // The terminal is asked whether it shows pixels as soon as the graphics
  // page is set up: its answer comes while the first page is drawn.
  void DisplayModeSet(const Screen& screen) override {
    if (screen.mode() == DisplayMode::kGraphics) AskForPixels();
  }

  std::optional<Key> TakeKey(Screen& screen) override {
    if (!KeyReady()) {
      // None read yet: what the last key drew goes out first, and the
      // terminal is looked at after. Looked at just after a read, the
      // terminal first waits for the kernel to finish handing over that
      // read's input, which would hold the echo back.
      Settle(screen);
      Wait(std::chrono::nanoseconds(0));
    }
    if (!KeyReady()) return std::nullopt;
    Key key = std::move(keys_.front());
    keys_.pop_front();
    if (break_before_ > 0) --break_before_;
    return key;
  }

  void WaitForKey(Screen& screen) override {
    for (;;) {
      Settle(screen);
      if (Pending() || KeyReady()) return;
      Wait(std::nullopt);
    }
  }

  void Sleep(Screen& screen, std::chrono::microseconds duration) override {
    Settle(screen);
    const auto deadline = Clock::now() + duration;
    for (;;) {
      if (quit_.kind != Interrupt::Kind::kNone) return;
      const auto now = Clock::now();
      if (now >= deadline) return;
      Wait(deadline - now);
      Settle(screen);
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

  void Beep() override { Send(kBell); }

  void Finish(Screen& screen) override {
    if (finished_) return;
    finished_ = true;
    SwallowAnswers();
    std::string frame;
    renderer_.Render(screen, frame);
    std::string restore;
    renderer_.AppendRestore(screen, restore);
    if (EndsPastColumnOne(screen)) restore += kNextLine;
    // When the frame cannot go in full, the restore still goes on its own:
    // its first Esc ends whatever sequence the frame was cut in.
    Send(frame);
    Send(restore);
    GiveBack();
    if (pixels_unconfirmed_) WriteNote(kNoPixelsNote);
  }

 private:
  bool Pending() const { return break_ || quit_.kind != Interrupt::Kind::kNone; }

  // A key can be taken: there is one, and the learner sees the screen it
  // answers (not the notice asking for a larger terminal).
  bool KeyReady() const { return !keys_.empty() && !renderer_.too_small(); }

  bool Recorded() const { return suspend_ || continued_ || resized_; }

  int InputFd() const { return tty_ >= 0 ? tty_ : in_fd_; }
  int OutputFd() const { return tty_ >= 0 ? tty_ : out_fd_; }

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
      for (std::size_t i = 0; i < std::size(kControlSignals); ++i)
        sigaction(kControlSignals[i], &old_control_[i], nullptr);
      for (std::size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &old_end_[i], nullptr);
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

  // --- output -----------------------------------------------------------

  // Writes `data` to the terminal. While the terminal is slow to take it the
  // wait still hears the signals; once the run is to end, it lasts only up
  // to the end's deadline, and what is left then is dropped. Says whether
  // all of it went.
  bool Send(std::string_view data) {
    const int fd = OutputFd();
    // A descriptor that blocks takes small pieces, each once poll says there
    // is room, so that one write cannot hold the end up for long.
    const std::size_t piece = tty_ >= 0 ? data.size() : 256;
    while (!data.empty()) {
      if (output_broken_) return false;
      if (tty_ < 0 && !WaitToWrite(fd)) return false;
      const ssize_t n = write(fd, data.data(), std::min(data.size(), piece));
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitToWrite(fd)) return false;
      } else {
        output_broken_ = true;  // the terminal is gone (hung up): nothing more can be shown
        return false;
      }
    }
    return true;
  }

  // Waits until `fd` takes output, hearing the signals meanwhile; false when
  // the end's deadline passed first or the terminal is gone.
  bool WaitToWrite(int fd) {
    for (;;) {
      int timeout_ms = -1;
      if (end_deadline_) {
        if (Clock::now() >= *end_deadline_) return false;
        timeout_ms = MillisecondsUntil(*end_deadline_);
      }
      pollfd fds[2] = {{fd, POLLOUT, 0}, {pipe_[0], POLLIN, 0}};
      const int n = poll(fds, 2, timeout_ms);
      if (n < 0 && errno != EINTR) return false;
      if (n <= 0) continue;
      if (fds[1].revents & POLLIN) ReadSignals();
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        output_broken_ = true;
        return false;
      }
      if (fds[0].revents & POLLOUT) return true;
    }
  }

  // A line for the user after the terminal is given back, never holding up
  // the end.
  void WriteNote(std::string_view note) const {
    pollfd p{host_.error_fd, POLLOUT, 0};
    if (poll(&p, 1, 200) <= 0 || !(p.revents & POLLOUT)) return;
    [[maybe_unused]] const ssize_t n = write(host_.error_fd, note.data(), note.size());
  }

  // Whether the terminal's cursor stands past column 1 once the last frame
  // and the restore are sent: the model's cursor, where the screen stays.
  bool EndsPastColumnOne(const Screen& screen) const {
    if (renderer_.too_small()) return false;  // the restore ends the notice's line itself
    const bool picture = screen.mode() == DisplayMode::kGraphics && page_output_ != PageOutput::kBlocks;
    return !picture && screen.cursor_col() > 1;  // a picture is cleared, the cursor homed
  }

  // Acts on what was recorded since the last wait, whenever it came (a
  // stop, a resume, a resize), then shows the screen's changes.
  void Settle(Screen& screen) {
    do {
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
      }
      Show(screen);
    } while (Recorded());  // a signal came while the screen was being shown
  }

  // Sends the screen's changes.
  void Show(Screen& screen) {
    if (screen.mode() == DisplayMode::kGraphics) ChoosePageOutput();
    frame_.clear();
    renderer_.Render(screen, frame_);
    if (!frame_.empty()) Send(frame_);
  }

  // The first time the graphics page is shown: picks the page's form from
  // the terminal's answer to whether it shows pixels (asked when the page was
  // set up, unless told not to ask, or known not to show them).
  void ChoosePageOutput() {
    if (page_chosen_) return;
    page_chosen_ = true;
    PageOutput page = PageOutput::kBlocks;
    if (settings_.graphics != GraphicsChoice::kBlocks) {
      AskForPixels();
      AwaitAnswers();
      if (settings_.graphics == GraphicsChoice::kPixels) {
        page = kitty_ ? PageOutput::kKitty : PageOutput::kSixel;
        pixels_unconfirmed_ = !kitty_ && !sixel_;
      } else {
        page = kitty_ ? PageOutput::kKitty : (sixel_ ? PageOutput::kSixel : PageOutput::kBlocks);
      }
    }
    page_output_ = page;
    renderer_.SetPageOutput(page);
  }

  // Sends the queries, once. The answers are taken as input comes in, until
  // the answer to the last or the end of the query time.
  void AskForPixels() {
    if (asked_ || settings_.graphics == GraphicsChoice::kBlocks || KnownWithoutPixels(host_)) return;
    asked_ = true;
    std::string queries = kKittyQuery;
    queries += kDeviceAttributesQuery;
    Send(queries);
    querying_ = true;
    query_until_ = Clock::now() + kQueryWait;
  }

  // Waits for the answer to the last query, or for the query time to pass.
  // Keys typed meanwhile stay queued; answers that come later are dropped as
  // they arrive.
  void AwaitAnswers() {
    while (querying_ && quit_.kind == Interrupt::Kind::kNone && Clock::now() < query_until_)
      Wait(query_until_ - Clock::now());
  }

  // The terminal's answers must not come after the end, where the shell
  // would take them for typed text.
  void SwallowAnswers() {
    while (querying_ && Clock::now() < query_until_) Wait(query_until_ - Clock::now());
  }

  void TakeReply(const TerminalReply& reply) {
    if (!querying_) return;  // late, or no answer to a query of this run's: dropped
    if (reply.kind == TerminalReply::Kind::kKittyGraphics) {
      kitty_ = kitty_ || reply.pixels;
    } else if (reply.kind == TerminalReply::Kind::kDeviceAttributes) {
      sixel_ = reply.pixels;
      querying_ = false;  // the terminal answers in order: the kitty answer came before, if at all
    }
  }

  // --- input ------------------------------------------------------------

  void Decode(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t taken = decoder_.Push(bytes);
      bytes.remove_prefix(taken);
      if (Drain() == 0 && taken == 0) break;  // neither room nor keys: drop the rest
    }
    Drain();
  }

  // Takes out what the decoder made; says how many.
  std::size_t Drain() {
    std::size_t made = 0;
    while (auto key = decoder_.Next()) {
      Deliver(*key);
      ++made;
    }
    escape_until_ = decoder_.Waiting()
                        ? std::optional(Clock::now() + std::chrono::milliseconds(KeyDecoder::kEscapeWaitMs))
                        : std::nullopt;
    return made;
  }

  void Deliver(const DecodedKey& key) {
    switch (key.kind) {
      case DecodedKey::Kind::kKey:
        // The learner cannot see what a key typed over the notice answers.
        if (renderer_.too_small()) return;
        if (keys_.size() >= kMaxWaitingKeys) {
          dropped_ = true;
          return;
        }
        keys_.push_back(key.key);
        return;
      case DecodedKey::Kind::kBreak:
        break_ = true;
        break_before_ = keys_.size();
        return;
      case DecodedKey::Kind::kSuspend: suspend_ = true; return;
      case DecodedKey::Kind::kReply: TakeReply(key.reply); return;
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
    // The signal pipe holds a byte for every signal since the last read,
    // those that came before this wait too: none is missed.
    pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {input_open_ ? InputFd() : -1, POLLIN, 0}};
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
    if (querying_ && now >= query_until_) querying_ = false;
  }

  void ReadInput() {
    char buffer[4096];
    const ssize_t n = read(InputFd(), buffer, sizeof buffer);
    if (n > 0) {
      Decode(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (dropped_) {
        dropped_ = false;
        const auto now = Clock::now();
        if (!last_drop_beep_ || now - *last_drop_beep_ >= kDropBeepGap) {
          last_drop_beep_ = now;
          Beep();
        }
      }
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal hung up: the run ends as on SIGHUP.
      input_open_ = false;
      EndWith(SIGHUP);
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
        } else if (IsEndSignal(signo)) {
          EndWith(signo);
        } else if (signo == SIGWINCH) {
          // The size is taken at once, so that keys read with the signal
          // already meet the notice if the terminal is now too small; the
          // repaint waits for the next wait.
          ReadSize();
          resized_ = true;
        } else if (signo == SIGCONT) {
          continued_ = true;
        } else if (signo == SIGTSTP) {
          suspend_ = true;
        }
      }
    }
  }

  void EndWith(int signo) {
    if (quit_.kind != Interrupt::Kind::kNone) return;
    quit_ = {Interrupt::Kind::kQuit, SignalStatus(signo), {}};
    end_deadline_ = Clock::now() + kEndWriteBudget;
  }

  void Suspend(Screen& screen) {
    std::string out;
    renderer_.AppendRestore(screen, out);
    out += kBelowTheGrid;
    Send(out);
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
  int tty_ = -1;  // the terminal opened once more, not blocking (-1: the two above)
  PresenterSettings settings_;
  TerminalHost host_;
  int pipe_[2] = {-1, -1};
  struct termios saved_ {};
  struct sigaction old_control_[std::size(kControlSignals)]{};
  struct sigaction old_end_[std::size(kEndSignals)]{};
  struct sigaction old_crash_[std::size(kCrashSignals)]{};
  bool owns_signals_ = false;
  bool raw_ = false;
  bool finished_ = false;
  bool input_open_ = true;
  bool output_broken_ = false;
  std::optional<Clock::time_point> end_deadline_;

  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  std::string frame_;
  std::deque<Key> keys_;
  bool dropped_ = false;
  std::optional<Clock::time_point> last_drop_beep_;
  std::optional<Clock::time_point> escape_until_;

  bool break_ = false;
  std::size_t break_before_ = 0;  // keys in the queue typed before the break key
  Interrupt quit_;
  bool suspend_ = false;
  bool continued_ = false;
  bool resized_ = false;

  bool asked_ = false;  // the pixel queries have been sent
  bool querying_ = false;
  Clock::time_point query_until_{};
  bool page_chosen_ = false;
  PageOutput page_output_ = PageOutput::kBlocks;
  bool kitty_ = false;
  bool sixel_ = false;
  bool pixels_unconfirmed_ = false;  // pixels forced, and no answer said the terminal shows them
};

}  // namespace

TerminalHost HostFromEnvironment() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
  };
  TerminalHost host;
  if (const char* term = std::getenv("TERM")) host.term = term;
  host.multiplexer = set("TMUX") || set("STY");
  const char* colorterm = std::getenv("COLORTERM");
  host.truecolor = colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
  // Under a multiplexer these name the terminal it was started in, which
  // need not be the one it shows in now.
  const char* program = std::getenv("TERM_PROGRAM");
  host.draws_sextants =
      !host.multiplexer && (host.term == "xterm-kitty" || set("KITTY_WINDOW_ID") || StartsWith(host.term, "foot") ||
                            (program && std::strcmp(program, "WezTerm") == 0));
  return host;
}

bool TerminalAvailable() { return SameTerminal(STDIN_FILENO, STDOUT_FILENO); }

std::unique_ptr<Presenter> MakeTerminalPresenterOn(int in_fd, int out_fd, const PresenterSettings& settings,
                                                   const TerminalHost& host, std::string& error) {
  if (!SameTerminal(in_fd, out_fd)) {
    error = "standard input and output are not one terminal";
    return nullptr;
  }
  if (host.term == "dumb") {
    error = "this terminal (TERM=dumb) cannot place the cursor";
    return nullptr;
  }
  auto presenter = std::make_unique<TerminalPresenter>(in_fd, out_fd, settings, host);
  if (!presenter->Start(error)) return nullptr;
  return presenter;
}

std::unique_ptr<Presenter> MakeTerminalPresenterOn(int in_fd, int out_fd, const PresenterSettings& settings,
                                                   std::string& error) {
  return MakeTerminalPresenterOn(in_fd, out_fd, settings, HostFromEnvironment(), error);
}

std::unique_ptr<Presenter> MakeTerminalPresenter(const PresenterSettings& settings, std::string& error) {
  return MakeTerminalPresenterOn(STDIN_FILENO, STDOUT_FILENO, settings, error);
}

}  // namespace qw
