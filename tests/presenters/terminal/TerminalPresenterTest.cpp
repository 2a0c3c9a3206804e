// The terminal presenter on a pty, with the test as the terminal: it reads
// what the presenter sends and types or answers on the other side.
#include "presenters/terminal/TerminalPresenter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace qw {
namespace {

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    // The terminal's side reads all the time, as a terminal does: a picture
    // is larger than the pty holds.
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (stop_) return;
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(slave_);
    close(master_);
  }

  std::unique_ptr<Presenter> Make(GraphicsChoice graphics) {
    PresenterSettings settings;
    settings.graphics = graphics;
    std::string error;
    auto p = MakeTerminalPresenterOn(slave_, slave_, settings, error);
    EXPECT_TRUE(p) << error;
    return p;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the presenter sent since the last call, once it has gone quiet.
  std::string Sent() {
    std::size_t size = static_cast<std::size_t>(-1);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::lock_guard<std::mutex> lock(mutex_);
      if (sent_.size() == size) break;
      size = sent_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.swap(sent_);
    return out;
  }
  bool SameSettings() {
    struct termios now {};
    tcgetattr(slave_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_lflag == before_.c_lflag &&
           now.c_cflag == before_.c_cflag;
  }

  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string sent_;
  struct termios before_ {};
  Screen screen_;
};

TEST_F(PtyTest, KeysArriveInOrderAndTheTerminalIsGivenBack) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  EXPECT_FALSE(SameSettings());  // raw mode
  Type("a\x1b[A\r");
  p->WaitForKey(screen_);
  std::string keys;
  while (auto k = p->TakeKey(screen_)) keys += *k;
  EXPECT_EQ(keys, std::string("a\0H\r", 4));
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
  EXPECT_EQ(*key, "\x1b");
  EXPECT_LT(waited, std::chrono::milliseconds(50));
}

TEST_F(PtyTest, BreakKeyForgetsTheKeysBeforeIt) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type(
      "12\x03"
      "3");
  p->WaitForKey(screen_);
  for (int i = 0; i < 5 && p->PendingInterrupt().kind == Interrupt::Kind::kNone; ++i)
    p->Sleep(screen_, std::chrono::milliseconds(5));
  ASSERT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kBreak);
  p->ClearBreak();
  EXPECT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kNone);
  const auto key = p->TakeKey(screen_);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, "3");
  EXPECT_FALSE(p->TakeKey(screen_));
}

TEST_F(PtyTest, TerminateEndsAPauseEarlyAsAQuit) {
  auto p = Make(GraphicsChoice::kBlocks);
  ASSERT_TRUE(p);
  Type("7");
  raise(SIGTERM);  // recorded by the presenter's handler
  const auto t0 = std::chrono::steady_clock::now();
  p->Sleep(screen_, std::chrono::seconds(10));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  const Interrupt i = p->PendingInterrupt();
  EXPECT_EQ(i.kind, Interrupt::Kind::kQuit);
  EXPECT_EQ(i.status, SignalStatus(SIGTERM));
  p->Finish(screen_);
  EXPECT_TRUE(SameSettings());
}

TEST_F(PtyTest, PageOutputFollowsTheTerminalsAnswers) {
  const struct {
    const char* answer;
    GraphicsChoice choice;
    const char* expect;  // what the page's frame starts its picture with
  } cases[] = {
      {"\x1b[?62;4;22c", GraphicsChoice::kAuto, "\x1bP"},
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", GraphicsChoice::kAuto, "\x1b_G"},
      {"\x1b[?1;2c", GraphicsChoice::kAuto, nullptr},
      {"\x1b[?1;2c", GraphicsChoice::kPixels, "\x1bP"},
      {"", GraphicsChoice::kBlocks, nullptr},
  };
  for (const auto& c : cases) {
    Screen screen;
    auto p = Make(c.choice);
    ASSERT_TRUE(p);
    const std::string queries = Sent();
    EXPECT_EQ(queries.find("\x1b[c") != std::string::npos, c.choice != GraphicsChoice::kBlocks);
    Type(std::string(c.answer) + "5");
    screen.SetDisplayMode(DisplayMode::kGraphics);
    screen.SetColor(15);
    screen.DrawLine(0, 0, 639, 349, LineKind::kBox);
    p->Sleep(screen, std::chrono::microseconds(0));
    const std::string frame = Sent();
    if (c.expect) {
      EXPECT_NE(frame.find(c.expect), std::string::npos) << c.answer;
    } else {
      EXPECT_TRUE(frame.find("\x1bP") == std::string::npos && frame.find("\x1b_G") == std::string::npos) << c.answer;
    }
    // The answer is not taken for keys; the key after it is.
    const auto key = p->TakeKey(screen);
    ASSERT_TRUE(key) << c.answer;
    EXPECT_EQ(*key, "5");
    EXPECT_FALSE(p->TakeKey(screen));
    screen.SetDisplayMode(DisplayMode::kText);
    p->Finish(screen);
    const std::string end = Sent();
    if (c.expect && c.expect[1] == '_') {
      EXPECT_NE(end.find("a=d"), std::string::npos) << "kitty picture deleted";
    }
    EXPECT_NE(end.find("\x1b[2J"), std::string::npos) << "ends on a cleared text screen";
  }
}

}  // namespace
}  // namespace qw
