// The terminal presenter on a pty, with the test as the terminal: it reads
// what the presenter sends, answers its queries when it sees them, types,
// resizes, and can stop reading as a stalled terminal does.
#include "presenters/terminal/TerminalPresenter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace qw {
namespace {

using namespace std::chrono_literals;

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    ASSERT_EQ(pipe(notes_), 0);
    fcntl(notes_[0], F_SETFL, O_NONBLOCK);
    host_.term = "xterm-256color";
    host_.error_fd = notes_[1];
    // The terminal's side reads all the time, as a terminal does (a picture
    // is larger than the pty holds), unless told to stop.
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (stop_) return;
        if (stalled_ || poll(&p, 1, 10) <= 0) {
          if (stalled_) std::this_thread::sleep_for(5ms);
          continue;
        }
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.append(buffer, static_cast<std::size_t>(n));
        if (!answer_.empty() && sent_.find("\x1b[c") != std::string::npos) {
          Type(answer_);
          answer_.clear();
        }
      }
    });
  }
  void TearDown() override {
    stalled_ = false;
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(slave_);
    close(master_);
    close(notes_[0]);
    close(notes_[1]);
  }

  std::unique_ptr<Presenter> Make(GraphicsChoice graphics) {
    PresenterSettings settings;
    settings.graphics = graphics;
    std::string error;
    auto p = MakeTerminalPresenterOn(slave_, slave_, settings, host_, error);
    EXPECT_TRUE(p) << error;
    return p;
  }
  // What the terminal answers to the device-attributes query once it sees it.
  void AnswerQueriesWith(const std::string& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the presenter sent since the last call, once it has gone quiet.
  std::string Sent() {
    std::size_t size = static_cast<std::size_t>(-1);
    for (;;) {
      std::this_thread::sleep_for(30ms);
      std::lock_guard<std::mutex> lock(mutex_);
      if (sent_.size() == size) break;
      size = sent_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.swap(sent_);
    return out;
  }
  std::string Notes() {
    char buffer[1024];
    const ssize_t n = read(notes_[0], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  bool SameSettings() {
    struct termios now {};
    tcgetattr(slave_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_lflag == before_.c_lflag &&
           now.c_cflag == before_.c_cflag;
  }
  // The terminal made `rows` x `cols`, and the resize signal the kernel
  // would send to the terminal's foreground.
  void Resize(unsigned short rows, unsigned short cols) {
    struct winsize ws {};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ioctl(master_, TIOCSWINSZ, &ws);
    raise(SIGWINCH);
  }
  std::string TakeAll(Presenter& p) {
    std::string keys;
    while (auto k = p.TakeKey(screen_)) keys += k->text();
    return keys;
  }

  int master_ = -1, slave_ = -1;
  int notes_[2] = {-1, -1};
  TerminalHost host_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stalled_{false};
  std::mutex mutex_;
  std::string sent_;
  std::string answer_;
  struct termios before_ {};
  Screen screen_;
};

TEST_F(PtyTest, KeysArriveInOrderAndTheTerminalIsGivenBack) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  EXPECT_FALSE(SameSettings());  // raw mode
  Type("a\x1b[A\r");
  p->WaitForKey(screen_);
  EXPECT_EQ(TakeAll(*p), std::string("a\0H\r", 4));
  p->Finish(screen_);
  const std::string sent = Sent();
  EXPECT_NE(sent.rfind("\x1b[?25h"), std::string::npos);
  EXPECT_TRUE(SameSettings());
}

TEST_F(PtyTest, LoneEscapeArrivesWithinFiftyMilliseconds) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type("\x1b");
  const auto t0 = std::chrono::steady_clock::now();
  p->WaitForKey(screen_);
  const auto waited = std::chrono::steady_clock::now() - t0;
  const auto key = p->TakeKey(screen_);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, CharKey(kEscapeCode));
  EXPECT_LT(waited, 50ms);
}

TEST_F(PtyTest, BreakKeyForgetsTheKeysBeforeIt) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type(
      "12\x03"
      "3");
  p->WaitForKey(screen_);
  for (int i = 0; i < 5 && p->PendingInterrupt().kind == Interrupt::Kind::kNone; ++i) p->Sleep(screen_, 5ms);
  ASSERT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kBreak);
  p->ClearBreak();
  EXPECT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kNone);
  EXPECT_EQ(TakeAll(*p), "3");
}

// Every signal whose own action ends the process ends a pause early as a
// quit with 128 + its number, and the terminal is given back.
TEST_F(PtyTest, EveryEndSignalEndsAPauseEarlyAsAQuit) {
  for (const int signo : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM,
                          SIGPROF, SIGTRAP, SIGSYS}) {
    auto p = Make(GraphicsChoice::kBlocks);
    ASSERT_TRUE(p);
    Type("7");
    raise(signo);  // recorded by the presenter's handler
    const auto t0 = std::chrono::steady_clock::now();
    p->Sleep(screen_, 10s);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s) << "signal " << signo;
    const Interrupt i = p->PendingInterrupt();
    EXPECT_EQ(i.kind, Interrupt::Kind::kQuit) << "signal " << signo;
    EXPECT_EQ(i.status, SignalStatus(signo)) << "signal " << signo;
    p->Finish(screen_);
    p.reset();
    EXPECT_TRUE(SameSettings()) << "signal " << signo;
  }
}

// The page's form follows the terminal's answers, asked for only when the
// graphics page is first shown (never at the start, never under tmux or
// screen); a key typed as the answer comes stays a key, the answer does not.
TEST_F(PtyTest, PageOutputFollowsTheTerminalsAnswers) {
  const struct {
    const char* name;
    const char* answer;  // nullptr: the terminal answers nothing
    GraphicsChoice choice;
    bool multiplexer;
    bool queried;
    const char* expect;  // what the page's frame starts its picture with (nullptr: characters)
    bool note;           // the note that pixels were forced where none showed
  } cases[] = {
      {"sixel", "\x1b[?62;4;22c", GraphicsChoice::kAuto, false, true, "\x1bP", false},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", GraphicsChoice::kAuto, false, true, "\x1b_G", false},
      {"neither", "\x1b[?1;2c", GraphicsChoice::kAuto, false, true, nullptr, false},
      {"neither, pixels forced", "\x1b[?1;2c", GraphicsChoice::kPixels, false, true, "\x1bP", true},
      {"no answer at all", nullptr, GraphicsChoice::kAuto, false, true, nullptr, false},
      {"sixel, pixels forced", "\x1b[?62;4c", GraphicsChoice::kPixels, false, true, "\x1bP", false},
      {"blocks asked for", "\x1b[?62;4c", GraphicsChoice::kBlocks, false, false, nullptr, false},
      {"tmux", "\x1b[?62;4c", GraphicsChoice::kAuto, true, false, nullptr, false},
      {"tmux, pixels forced", "\x1b[?62;4c", GraphicsChoice::kPixels, true, false, "\x1bP", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.multiplexer = c.multiplexer;
    Screen screen;
    auto p = Make(c.choice);
    ASSERT_TRUE(p);
    if (c.answer) AnswerQueriesWith(c.answer);
    screen.PrintText("menu", Ending::kNone);
    p->Sleep(screen, 0us);
    EXPECT_EQ(Sent().find("\x1b[c"), std::string::npos) << "no query for the text screen";
    Type("5");
    screen.SetDisplayMode(DisplayMode::kGraphics);
    screen.SetColor(15);
    screen.DrawLine(0, 0, 639, 349, LineKind::kBox);
    p->Sleep(screen, 0us);
    const std::string frame = Sent();
    EXPECT_EQ(frame.find("\x1b[c") != std::string::npos, c.queried);
    EXPECT_EQ(frame.find("\x1b_Gi=31") != std::string::npos, c.queried) << "the kitty query goes with it";
    if (c.expect) {
      EXPECT_NE(frame.find(c.expect, frame.find("\x1b[c") + 1), std::string::npos);
    } else {
      EXPECT_TRUE(frame.find("\x1bP") == std::string::npos && frame.find("a=T") == std::string::npos);
    }
    EXPECT_EQ(TakeAll(*p), "5");
    screen.SetDisplayMode(DisplayMode::kText);
    p->Finish(screen);
    const std::string end = Sent();
    if (c.expect && c.expect[1] == '_') {
      EXPECT_NE(end.find("a=d"), std::string::npos) << "kitty picture deleted";
    }
    EXPECT_NE(end.find("\x1b[2J"), std::string::npos) << "ends on a cleared text screen";
    const std::string notes = Notes();
    if (c.note) {
      EXPECT_EQ(notes, "qwizard: the terminal showed no pixels; --graphics=blocks shows the page\n");
    } else {
      EXPECT_EQ(notes, "");
    }
    p.reset();
    AnswerQueriesWith("");
  }
}

// Asked when the page is set up, the terminal answers while the page is
// drawn: the first frame then goes out without a wait, and the queries are
// not sent again.
TEST_F(PtyTest, ThePixelQueriesGoOutWhenThePageIsSetUp) {
  auto p = Make(GraphicsChoice::kAuto);
  ASSERT_TRUE(p);
  AnswerQueriesWith("\x1b[?62;4;22c");
  Screen screen;
  p->DisplayModeSet(screen);
  EXPECT_EQ(Sent(), "") << "nothing asked for the text screen";
  screen.SetDisplayMode(DisplayMode::kGraphics);
  p->DisplayModeSet(screen);
  const std::string asked = Sent();
  EXPECT_NE(asked.find("\x1b[c"), std::string::npos);
  EXPECT_EQ(asked.find("\x1bP"), std::string::npos) << "no frame yet";
  screen.SetColor(15);
  screen.DrawLine(0, 0, 639, 349, LineKind::kBox);
  p->Sleep(screen, 0us);
  const std::string frame = Sent();
  EXPECT_EQ(frame.find("\x1b[c"), std::string::npos) << "asked once";
  EXPECT_NE(frame.find("\x1bP"), std::string::npos) << "the answer chose sixel";
  screen.SetDisplayMode(DisplayMode::kText);
  p->Finish(screen);
}

// Answers that come late, or to nothing asked, or with a parameter too large
// for any number, are dropped whenever they arrive: the keys around them
// come as typed.
TEST_F(PtyTest, LateAndOddRepliesAreNeverKeys) {
  auto p = Make(GraphicsChoice::kAuto);
  ASSERT_TRUE(p);
  screen_.SetDisplayMode(DisplayMode::kGraphics);
  p->Sleep(screen_, 0us);  // asks, and no answer comes within the wait
  Type("1");
  std::this_thread::sleep_for(100ms);  // the kitty answer, 400 ms after the query
  Type("\x1b_Gi=31;OK\x1b\\");
  Type("2\x1b[?62;99999999999999999999999;4c3");
  p->Sleep(screen_, 100ms);
  EXPECT_EQ(TakeAll(*p), "123");
  const std::string sent = Sent();
  EXPECT_EQ(sent.find("\x1bP"), std::string::npos) << "the late answer changes nothing";
}

// A key poll that finds no key read shows what the program drew first: the
// echo of a key does not wait on the look at the terminal. A key already
// read is taken without a frame, so keys typed ahead are drawn together.
TEST_F(PtyTest, AKeyPollThatFindsNoKeyShowsTheScreenFirst) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type("12");
  p->WaitForKey(screen_);
  ASSERT_TRUE(p->TakeKey(screen_));
  Sent();
  screen_.Locate(5, 1);
  screen_.PrintText("typed ahead", Ending::kNone);
  ASSERT_TRUE(p->TakeKey(screen_));
  EXPECT_EQ(Sent().find("typed ahead"), std::string::npos) << "no frame while keys are waiting";
  screen_.PrintText(" echoed", Ending::kNone);
  EXPECT_FALSE(p->TakeKey(screen_));
  const std::string sent = Sent();
  EXPECT_NE(sent.find("typed ahead"), std::string::npos);
  EXPECT_NE(sent.find("echoed"), std::string::npos);
}

// Keys typed while the terminal is too small for the grid are dropped: the
// learner could not see what they answered. Keys typed before stay, for
// when the screen is back.
TEST_F(PtyTest, KeysTypedOverTheTooSmallNoticeAreDropped) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type("1");
  p->Sleep(screen_, 20ms);
  Resize(20, 70);
  p->Sleep(screen_, 20ms);
  EXPECT_NE(Sent().find("at least 80x25"), std::string::npos);
  Type("2");
  p->Sleep(screen_, 20ms);
  EXPECT_FALSE(p->TakeKey(screen_)) << "no key while the notice is shown";
  Resize(25, 80);
  Type("3");
  p->WaitForKey(screen_);
  EXPECT_EQ(TakeAll(*p), "13");
}

// A resize that the presenter takes in while the program handles a key (its
// key poll found one) is acted on at the very next wait, not at the key
// after it.
TEST_F(PtyTest, AResizeTakenInAtAKeyPollIsShownAtTheNextWait) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type("1");
  p->WaitForKey(screen_);
  Sent();
  Resize(20, 70);
  ASSERT_TRUE(p->TakeKey(screen_));  // reads the resize with its key poll
  EXPECT_FALSE(p->TakeKey(screen_));
  std::atomic<bool> notice_in_time{false};
  std::thread terminal([&] {
    std::this_thread::sleep_for(300ms);
    std::lock_guard<std::mutex> lock(mutex_);
    notice_in_time = sent_.find("at least 80x25") != std::string::npos;
  });
  std::thread later([&] {
    std::this_thread::sleep_for(400ms);
    Resize(25, 80);
    Type("2");
  });
  p->WaitForKey(screen_);
  terminal.join();
  later.join();
  EXPECT_TRUE(notice_in_time);
  EXPECT_EQ(TakeAll(*p), "2");
}

// Keys typed ahead are bounded: past the queue's size they are dropped with
// a beep, and those kept come in order.
TEST_F(PtyTest, KeysTypedAheadAreBoundedWithABeep) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Sent();
  std::string typed;
  for (int i = 0; i < 10000; ++i) typed += static_cast<char>('0' + i % 10);
  std::thread typist([&] { Type(typed); });
  p->Sleep(screen_, 1500ms);
  typist.join();
  p->Sleep(screen_, 100ms);
  const std::string keys = TakeAll(*p);
  EXPECT_EQ(keys, typed.substr(0, 4096));
  EXPECT_NE(Sent().find('\a'), std::string::npos);
}

// A terminal that stops reading: the presenter still hears an end signal
// while its output waits, and the run ends within a second with what could
// not be written dropped and the settings given back.
TEST_F(PtyTest, ATerminalThatStopsReadingStillEndsWithinASecond) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  p->Sleep(screen_, 0us);
  Sent();
  stalled_ = true;
  std::atomic<bool> signalled{false};
  std::atomic<bool> ended{false};
  std::chrono::steady_clock::time_point signalled_at;
  std::thread sender([&] {
    std::this_thread::sleep_for(500ms);
    signalled_at = std::chrono::steady_clock::now();
    signalled = true;
    kill(getpid(), SIGTERM);
    // Should the end hang on the output, the terminal reads again after a
    // while, so that the test fails instead of hanging.
    for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
    stalled_ = false;
  });
  // Frames of changing characters until the pty is full and the end comes.
  for (int frame = 0; p->PendingInterrupt().kind == Interrupt::Kind::kNone && frame < 100000; ++frame) {
    screen_.Locate(1, 1);
    for (int i = 0; i < 24 * 80 - 1; ++i)
      screen_.PrintText(std::string(1, static_cast<char>('a' + (frame + i) % 26)), Ending::kNone);
    p->Sleep(screen_, 0us);
  }
  p->Finish(screen_);
  const auto ended_at = std::chrono::steady_clock::now();
  ended = true;
  sender.join();
  ASSERT_TRUE(signalled);
  EXPECT_LT(ended_at - signalled_at, 1s);
  EXPECT_EQ(p->PendingInterrupt().status, SignalStatus(SIGTERM));
  EXPECT_TRUE(SameSettings());
  stalled_ = false;
}

// The shell's prompt starts on a line of its own: a text screen that ends
// with the cursor past column 1 ("Hit any key to return to system") gets a
// line end after the restore, one at column 1 none.
TEST_F(PtyTest, TheEndLeavesTheCursorAtColumnOne) {
  const struct {
    const char* text;
    Ending ending;
    bool line_end;
  } cases[] = {
      {"Hit any key to return to system", Ending::kNone, true},
      {"Error 53 at 400", Ending::kLine, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Screen screen;
    auto p = Make(GraphicsChoice::kBlocks);
    ASSERT_TRUE(p);
    screen.Locate(12, 1);
    screen.PrintText(c.text, c.ending);
    p->Sleep(screen, 0us);
    Sent();
    p->Finish(screen);
    const std::string end = Sent();
    // After the cursor is shown: a carriage return and a line feed (the
    // pty's output processing may double the return), or nothing.
    const std::size_t shown = end.rfind("\x1b[?25h");
    ASSERT_NE(shown, std::string::npos);
    const std::string after = end.substr(shown + 6);
    const bool line_end =
        !after.empty() && after.back() == '\n' && after.find_first_not_of("\r\n") == std::string::npos;
    EXPECT_EQ(line_end, c.line_end) << ::testing::PrintToString(end);
    p.reset();
  }
}

// The page as blocks is in sextants where the terminal draws them (its
// environment says so) or where they are asked for; elsewhere in the
// characters every common font has.
TEST_F(PtyTest, ThePageAsBlocksIsInSextantsOnlyWhereTheyShow) {
  const struct {
    const char* name;
    BlockChoice blocks;
    bool draws_sextants;
    bool sextants;
  } cases[] = {
      {"a terminal of unknown fonts", BlockChoice::kAuto, false, false},
      {"a terminal that draws them", BlockChoice::kAuto, true, true},
      {"asked for", BlockChoice::kSextants, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.draws_sextants = c.draws_sextants;
    PresenterSettings settings;
    settings.graphics = GraphicsChoice::kBlocks;
    settings.blocks = c.blocks;
    std::string error;
    auto p = MakeTerminalPresenterOn(slave_, slave_, settings, host_, error);
    ASSERT_TRUE(p) << error;
    Screen screen;
    screen.SetDisplayMode(DisplayMode::kGraphics);
    screen.SetColor(15);
    screen.DrawLine(40, 40, 600, 300, LineKind::kBox);
    p->Sleep(screen, 0us);
    const std::string frame = Sent();
    // U+1FB00-1FB3B are F0 9F AC 80 to F0 9F AC BB in UTF-8; U+2500-257F
    // start E2 94 or E2 95.
    EXPECT_EQ(frame.find("\xF0\x9F\xAC") != std::string::npos, c.sextants);
    EXPECT_EQ(frame.find("\xE2\x94") != std::string::npos, !c.sextants);
    screen.SetDisplayMode(DisplayMode::kText);
    p->Finish(screen);
    Sent();
  }
}

// What the environment says of the terminal: sextants where the terminal
// itself is known to draw them, never under a multiplexer (which may show
// in another terminal than the one it was started in).
TEST(TerminalHost, SextantsAreTakenFromTheTerminalsOwnEnvironment) {
  const char* names[] = {"TERM", "TMUX", "STY", "KITTY_WINDOW_ID", "TERM_PROGRAM"};
  const struct {
    const char* what;
    const char* values[5];  // as names; nullptr: unset
    bool draws_sextants;
  } cases[] = {
      {"xterm", {"xterm-256color", nullptr, nullptr, nullptr, nullptr}, false},
      {"kitty by its TERM", {"xterm-kitty", nullptr, nullptr, nullptr, nullptr}, true},
      {"kitty by its window", {"xterm-256color", nullptr, nullptr, "1", nullptr}, true},
      {"foot", {"foot-extra", nullptr, nullptr, nullptr, nullptr}, true},
      {"WezTerm", {"xterm-256color", nullptr, nullptr, nullptr, "WezTerm"}, true},
      {"another program", {"xterm-256color", nullptr, nullptr, nullptr, "vscode"}, false},
      {"tmux started in kitty", {"tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, "1", nullptr}, false},
      {"screen started in foot", {"foot", nullptr, "1.pts-0", nullptr, nullptr}, false},
  };
  std::string saved[5];
  bool had[5];
  for (int i = 0; i < 5; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  for (const auto& c : cases) {
    for (int i = 0; i < 5; ++i) {
      if (c.values[i])
        setenv(names[i], c.values[i], 1);
      else
        unsetenv(names[i]);
    }
    EXPECT_EQ(HostFromEnvironment().draws_sextants, c.draws_sextants) << c.what;
  }
  for (int i = 0; i < 5; ++i) {
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
}  // namespace qw
