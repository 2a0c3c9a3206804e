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
#include <string_view>
#include <vector>

#include "platform/KeyQueue.h"
#include "presenters/terminal/EscapeSequences.h"
#include "presenters/terminal/KeyDecoder.h"
#include "presenters/terminal/PixelProbe.h"
#include "presenters/terminal/TerminalRenderer.h"
#include "presenters/terminal/TerminalSignals.h"
#include "presenters/terminal/TerminalWriter.h"

namespace qw {
namespace {

using Clock = std::chrono::steady_clock;

// What the presenter itself sends (the frames are the renderer's); the
// bytes are in the one table of escape sequences.
using esc::kBell;
using esc::kBelowTheGrid;
using esc::kNextLine;

// Once the run is to end (a signal, a hang-up), how long output may still
// wait for a terminal that does not take it; what is left then is dropped,
// so that the run ends within a second whatever the terminal does.
constexpr std::chrono::milliseconds kEndWriteBudget{400};
constexpr char kNoPixelsNote[] = "qwizard: the terminal showed no pixels; --graphics=blocks shows the page\n";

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

class TerminalPresenter final : public Presenter, private KeyDecoder::Sink {
 public:
  TerminalPresenter(int in_fd, int out_fd, const PresenterSettings& settings, const TerminalHost& host)
      : in_fd_(in_fd),
        out_fd_(out_fd),
        settings_(settings),
        host_(host),
        renderer_(
            host.truecolor ? ColorDepth::kTrueColor : ColorDepth::kAnsi16, PageOutput::kBlocks,
            settings.blocks == BlockChoice::kSextants || host.draws_sextants ? BlockSet::kSextants : BlockSet::kCommon),
        probe_(settings.graphics, KnownWithoutPixels(host.term, host.multiplexer)) {}

  ~TerminalPresenter() override {
    if (!finished_ && raw_) {
      AwaitAnswers(/*until_quit=*/false);
      Send(TerminalRenderer::EmergencyRestore(settings_.graphics != GraphicsChoice::kBlocks));
    }
    GiveBack();
    if (tty_ >= 0) close(tty_);
  }

  bool Start(std::string& error) {
    if (TerminalSignals::Held()) {
      error = "the terminal is already in use";
      return false;
    }
    if (tcgetattr(in_fd_, &saved_) != 0) {
      error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
      return false;
    }
    tty_ = OpenNonBlocking(out_fd_);
    const std::string restore = TerminalRenderer::EmergencyRestore(settings_.graphics != GraphicsChoice::kBlocks);
    if (!signals_.Install(OutputFd(), saved_, restore, error)) return false;
    writer_.emplace(OutputFd(), /*blocks=*/tty_ < 0, signals_.fd(), [this] { ReadSignals(); });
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
    return keys_.Take();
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
    if (keys_.break_pending()) return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
    return {};
  }

  void ClearBreak() override { keys_.ClearBreak(); }

  void Beep() override { Send(kBell); }

  void Finish(Screen& screen) override {
    if (finished_) return;
    finished_ = true;
    AwaitAnswers(/*until_quit=*/false);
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
    if (probe_.unconfirmed()) WriteNote(kNoPixelsNote);
  }

 private:
  bool Pending() const { return keys_.break_pending() || quit_.kind != Interrupt::Kind::kNone; }

  // A key can be taken: there is one, and the learner sees the screen it
  // answers (not the notice asking for a larger terminal).
  bool KeyReady() const { return keys_.ready() && !renderer_.too_small(); }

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
    signals_.Uninstall();
  }

  void ReadSize() {
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      renderer_.SetTerminalSize(ws.ws_row, ws.ws_col);
    }
  }

  // --- output -----------------------------------------------------------

  bool Send(std::string_view data) { return writer_ && writer_->Send(data); }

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
  // the terminal's answers to whether it shows pixels (asked when the page
  // was set up, unless told not to ask, or known not to show them).
  void ChoosePageOutput() {
    if (page_chosen_) return;
    page_chosen_ = true;
    AskForPixels();
    AwaitAnswers(/*until_quit=*/true);
    page_output_ = probe_.Choose();
    renderer_.SetPageOutput(page_output_);
  }

  // Sends the queries, once. The answers are taken as input comes in, until
  // the answer to the last or the end of the time to answer.
  void AskForPixels() {
    const std::string queries = probe_.Ask();
    if (queries.empty()) return;
    Send(queries);
    probe_.Sent(Clock::now());
  }

  // Waits for the answer to the last query, or for the time to answer to
  // pass (or, `until_quit`, for a quit). Keys typed meanwhile stay queued;
  // answers that come later are dropped as they arrive. At the end, the
  // terminal's answers must not come after the run, where the shell would
  // take them for typed text.
  void AwaitAnswers(bool until_quit) {
    while (probe_.awaiting() && !(until_quit && quit_.kind != Interrupt::Kind::kNone)) {
      const auto by = *probe_.deadline();
      const auto now = Clock::now();
      if (now >= by) return;
      Wait(by - now);
    }
  }

  // --- input ------------------------------------------------------------

  // Hands what was read at `now` (nothing: the wait ended without input)
  // to the decoder, and what it makes of it (Take) to the queue and the
  // probe.
  void TakeInput(std::string_view bytes, Clock::time_point now) {
    input_at_ = now;
    drop_beep_ = false;
    decoder_.Feed(bytes, now, *this);
    // One beep for what the read dropped, once all of it is in.
    if (drop_beep_) Beep();
  }

  void Take(const DecodedKey& key) override {
    switch (key.kind) {
      case DecodedKey::Kind::kKey:
        // The learner cannot see what a key typed over the notice answers.
        if (renderer_.too_small()) return;
        if (keys_.Push(key.key, input_at_) == KeyQueue::Queued::kDroppedWithBeep) drop_beep_ = true;
        return;
      case DecodedKey::Kind::kBreak: keys_.Break(); return;
      case DecodedKey::Kind::kSuspend: suspend_ = true; return;
      case DecodedKey::Kind::kReply: probe_.Take(key.reply); return;
    }
  }

  // One wait in poll() for keys, signals or the end of `timeout` (none:
  // no end), taking in what arrived.
  void Wait(std::optional<std::chrono::nanoseconds> timeout) {
    auto now = Clock::now();
    std::optional<Clock::time_point> until;
    if (timeout) until = now + *timeout;
    for (const auto& also : {decoder_.deadline(), probe_.deadline()}) {
      if (also && (!until || *also < *until)) until = also;
    }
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
    pollfd fds[2] = {{signals_.fd(), POLLIN, 0}, {input_open_ ? InputFd() : -1, POLLIN, 0}};
    const int n = ppoll(fds, 2, tsp, nullptr);
    if (n < 0) return;  // a signal: its byte is in the pipe for the next wait
    if (fds[0].revents & POLLIN) ReadSignals();
    char buffer[4096];
    std::size_t got = 0;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) got = ReadInput(buffer, sizeof buffer);
    now = Clock::now();
    TakeInput(std::string_view(buffer, got), now);
    probe_.Tick(now);
  }

  // Reads what the terminal sent into `buffer`; says how much.
  std::size_t ReadInput(char* buffer, std::size_t size) {
    const ssize_t n = read(InputFd(), buffer, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal hung up: the run ends as on SIGHUP.
      input_open_ = false;
      EndWith(SIGHUP);
    }
    return 0;
  }

  void ReadSignals() {
    for (const int signo : signals_.Take()) {
      if (signo == SIGINT) {
        keys_.Break();
      } else if (TerminalSignals::IsEndSignal(signo)) {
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

  void EndWith(int signo) {
    if (quit_.kind != Interrupt::Kind::kNone) return;
    quit_ = {Interrupt::Kind::kQuit, SignalStatus(signo), {}};
    if (writer_) writer_->EndBy(Clock::now() + kEndWriteBudget);
  }

  void Suspend(Screen& screen) {
    std::string out;
    renderer_.AppendRestore(screen, out);
    out += kBelowTheGrid;
    Send(out);
    tcsetattr(in_fd_, TCSANOW, &saved_);
    raw_ = false;
    TerminalSignals::StopHere();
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
  struct termios saved_ {};
  bool raw_ = false;
  bool finished_ = false;
  bool input_open_ = true;

  TerminalSignals signals_;
  std::optional<TerminalWriter> writer_;  // from Start on
  TerminalRenderer renderer_;
  std::string frame_;
  KeyDecoder decoder_;
  Clock::time_point input_at_{};  // when what the decoder takes now was read
  bool drop_beep_ = false;        // a key of it was dropped, and the drop beeps
  KeyQueue keys_;
  PixelProbe probe_;

  Interrupt quit_;
  bool suspend_ = false;
  bool continued_ = false;
  bool resized_ = false;

  bool page_chosen_ = false;
  PageOutput page_output_ = PageOutput::kBlocks;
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
      !host.multiplexer && (host.term == "xterm-kitty" || set("KITTY_WINDOW_ID") || host.term.rfind("foot", 0) == 0 ||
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
