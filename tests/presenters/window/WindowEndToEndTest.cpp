// The program in a real window: an X server of its own (Xvfb), keys typed
// with xdotool, and the window's contents captured with ImageMagick's import,
// compared with the headless pictures of the same run. Skipped when Xvfb
// cannot start here.
#include "support/Harness.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/BeepTone.h"
#include "presenters/window/WindowTestSupport.h"
#include "support/Files.h"

namespace qw::test {
namespace {

using namespace std::chrono_literals;

// Starts `argv` with its standard output and error going to `out` (or
// /dev/null), in `dir` when given. -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out = "/dev/null", const std::string& dir = "",
            int keep_fd = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_in = open("/dev/null", O_RDONLY);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  if (null_in >= 0) dup2(null_in, 0);
  for (int i = 3; i < 256; ++i)
    if (i != keep_fd) close(i);
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  execvp(args[0], args.data());
  _exit(127);
}

// The exit status, or nothing when it did not end within `limit`.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (!WaitExit(pid, 3000ms)) {
    kill(pid, SIGKILL);
    WaitExit(pid, 3000ms);
  }
}

class XServer {
 public:
  // Starts Xvfb on a free display; empty `display()` when it cannot.
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                 "/dev/null", "", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end && poll(&p, 1, 200) >= 0) {
      char c;
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) Stop(pid_);
  }
  // Ends the server at once, as a crash or a lost connection would.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    WaitExit(pid_, 3000ms);
    pid_ = -1;
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class WindowEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/import", X_OK) != 0)
      GTEST_SKIP() << "no xdotool or import";
    server_ = std::make_unique<XServer>();
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    display_ = std::make_unique<ScopedEnv>("DISPLAY", server_->display());
    // In sanitizer builds: the X and GL libraries that SDL loads, and unloads
    // at its end, keep memory until the process exits. Those leaks are theirs;
    // the presenter's own are checked by the in-process tests.
    leaks_ = std::make_unique<ScopedEnv>("LSAN_OPTIONS", "detect_leaks=0");
  }

  // Runs a tool on the test's display and gives its output.
  std::string Tool(const std::vector<std::string>& argv) {
    const std::string out = (dir_.path() / "tool.out").string();
    const pid_t pid = Spawn(argv, out);
    const auto status = WaitExit(pid, 10000ms);
    if (!status) Stop(pid);
    return ReadWholeFile(out);
  }

  // The window's contents, 0xRRGGBB per pixel, if it is 640x350.
  std::optional<std::vector<std::uint32_t>> Capture(const std::string& window) {
    const std::string file = (dir_.path() / "capture.rgb").string();
    Tool({"import", "-window", window, "-depth", "8", "rgb:" + file});
    const std::string raw = ReadWholeFile(file);
    if (raw.size() != static_cast<std::size_t>(Screen::kWidth * Screen::kHeight * 3)) return std::nullopt;
    std::vector<std::uint32_t> rgb(raw.size() / 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      rgb[i] = (std::uint32_t{static_cast<unsigned char>(raw[3 * i])} << 16) |
               (std::uint32_t{static_cast<unsigned char>(raw[3 * i + 1])} << 8) |
               static_cast<unsigned char>(raw[3 * i + 2]);
    }
    return rgb;
  }

  // Waits until the window shows `picture`; the last difference otherwise.
  // The window of the program started as `pid`, focused for the keys to
  // come; empty (and the program stopped) when none appears.
  std::string FocusWindowOf(pid_t pid) {
    std::string window = Tool({"xdotool", "search", "--sync", "--name", "^qwizard$"});
    window = window.substr(0, window.find('\n'));
    if (window.empty()) {
      Stop(pid);
      return window;
    }
    Tool({"xdotool", "windowfocus", "--sync", window});
    return window;
  }

  std::string WaitForPicture(const std::string& window, const Picture& picture) {
    const std::vector<std::uint32_t> want = PictureRgb(picture);
    std::string last = "no capture";
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (auto got = Capture(window)) {
        last = FirstDifference(*got, want, Screen::kWidth);
        if (last.empty()) return "";
      }
      std::this_thread::sleep_for(100ms);
    }
    return last;
  }

  TempDir dir_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<ScopedEnv> display_;
  std::unique_ptr<ScopedEnv> leaks_;
};

TEST_F(WindowEndToEndTest, RunFromStartToEndWithKeystrokes) {
  // EGA/VGA, no instructions, End Program at the menu, Enter at the results.
  const std::vector<Picture> headless = HeadlessPicturesBeforeKeys("3n{Enter}5{Enter}");
  ASSERT_EQ(headless.size(), 5u);
  const std::string out = (dir_.path() / "qwizard.out").string();
  const pid_t qwizard = Spawn({QWIZARD_BINARY, "--display=window", "--pause-scale=0"}, out, dir_.path().string());

  const std::string window = FocusWindowOf(qwizard);
  if (window.empty()) FAIL() << "no window appeared: " << ReadWholeFile(out);

  // The line input's cursor blinks: a capture in its off half matches.
  const char* const keys[] = {"3", "n", "Return", "5", "Return"};
  const char* const screens[] = {"the adapter prompt", "the instructions question", "the answer typed", "the menu",
                                 "the results"};
  for (std::size_t i = 0; i < headless.size(); ++i) {
    EXPECT_EQ(WaitForPicture(window, headless[i]), "") << screens[i];
    Tool({"xdotool", "key", keys[i]});
  }

  const auto status = WaitExit(qwizard, 10000ms);
  if (!status) Stop(qwizard);
  ASSERT_TRUE(status.has_value()) << "still running after the last key";
  EXPECT_EQ(*status, 0) << ReadWholeFile(out);
  EXPECT_EQ(ReadWholeFile(out), "");
}

// Ctrl+C typed in the window is the break key: the report, a key, status 130.
TEST_F(WindowEndToEndTest, CtrlCIsTheBreakKey) {
  // The adapter prompt takes the "a", which names no adapter, and waits
  // again; the break comes while it waits.
  const std::vector<Picture> headless = HeadlessPicturesBeforeKeys("a{Break}x");
  ASSERT_EQ(headless.size(), 2u);
  const Picture& prompt = headless[0];
  const Picture& report = headless[1];
  const std::string out = (dir_.path() / "qwizard.out").string();
  const pid_t qwizard = Spawn({QWIZARD_BINARY, "--display=window", "--pause-scale=0"}, out, dir_.path().string());
  const std::string window = FocusWindowOf(qwizard);
  if (window.empty()) FAIL() << "no window appeared: " << ReadWholeFile(out);
  EXPECT_EQ(WaitForPicture(window, prompt), "") << "the adapter prompt";
  Tool({"xdotool", "key", "a", "ctrl+c"});
  EXPECT_EQ(WaitForPicture(window, report), "") << "the break report";
  Tool({"xdotool", "key", "x"});
  const auto status = WaitExit(qwizard, 10000ms);
  if (!status) Stop(qwizard);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 130) << ReadWholeFile(out);
}

// A character that line input refuses, the line being full, beeps where a
// terminal rings its bell: SDL's disk audio driver writes the tone. Nothing
// of the sound card is touched before.
TEST_F(WindowEndToEndTest, ARefusedCharacterBeeps) {
  const std::filesystem::path audio = dir_.path() / "audio.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", audio.string());
  const std::string out = (dir_.path() / "qwizard.out").string();
  const pid_t qwizard = Spawn({QWIZARD_BINARY, "--display=window", "--pause-scale=0"}, out, dir_.path().string());
  const std::string window = FocusWindowOf(qwizard);
  if (window.empty()) FAIL() << "no window appeared: " << ReadWholeFile(out);
  // Monochrome; the instructions question is line input, filled to its 255
  // characters.
  Tool({"xdotool", "key", "1"});
  Tool({"xdotool", "type", "--delay", "1", std::string(255, 'n')});
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(std::filesystem::exists(audio)) << "sound before any beep";
  Tool({"xdotool", "type", "n"});
  HeardTones heard;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (heard.tones == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    heard = ListenToDiskAudio(TryReadWholeFile(audio).value_or(""));
  }
  Stop(qwizard);
  EXPECT_EQ(heard.tones, 1) << ReadWholeFile(out);
  EXPECT_NEAR(heard.first_hz, kBeepFrequencyHz, 10);
}

// When the window goes, the run ends in order with SIGHUP's status, as a
// terminal's hang-up ends it: the X server killed, or the window destroyed
// by another client, while the program waits for a key or in line input
// (the cursor blinking).
TEST_F(WindowEndToEndTest, ALostWindowEndsTheRunAsAHangUp) {
  struct Case {
    const char* name;
    bool kill_server;
    const char* keys;  // typed first: none at the adapter prompt, "3" for line input
  };
  const Case cases[] = {
      {"server killed at a key wait", true, nullptr},
      {"server killed in line input", true, "3"},
      {"window destroyed at a key wait", false, nullptr},
      {"window destroyed in line input", false, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!server_) server_ = std::make_unique<XServer>();
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    ScopedEnv display("DISPLAY", server_->display());
    std::filesystem::remove(dir_.path() / "qwizard.cfg");
    const std::string out = (dir_.path() / "qwizard.out").string();
    const pid_t qwizard = Spawn({QWIZARD_BINARY, "--display=window", "--pause-scale=0"}, out, dir_.path().string());
    const std::string window = FocusWindowOf(qwizard);
    if (window.empty()) FAIL() << "no window appeared: " << ReadWholeFile(out);
    if (c.keys != nullptr) {
      Tool({"xdotool", "key", c.keys});
      std::this_thread::sleep_for(300ms);
    }
    if (c.kill_server) {
      server_->Kill();
    } else {
      Display* other = XOpenDisplay(server_->display().c_str());
      ASSERT_NE(other, nullptr);
      XDestroyWindow(other, std::stoul(window));
      XSync(other, False);
      XCloseDisplay(other);
    }
    const auto status = WaitExit(qwizard, 10000ms);
    if (!status) Stop(qwizard);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 129) << ReadWholeFile(out);
    const std::string said = ReadWholeFile(out);
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    server_.reset();  // a fresh server for the next case
  }
}

// SIGTERM and SIGHUP sent to the program while its window waits for a key
// end the run at once, with 128 + the signal's number.
TEST_F(WindowEndToEndTest, SignalsEndTheRunWhileTheWindowWaits) {
  for (const int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    std::filesystem::remove(dir_.path() / "qwizard.cfg");
    const std::string out = (dir_.path() / "qwizard.out").string();
    const pid_t qwizard = Spawn({QWIZARD_BINARY, "--display=window", "--pause-scale=0"}, out, dir_.path().string());
    if (FocusWindowOf(qwizard).empty()) FAIL() << "no window appeared: " << ReadWholeFile(out);
    std::this_thread::sleep_for(200ms);
    kill(qwizard, signo);
    const auto status = WaitExit(qwizard, 3000ms);
    if (!status) Stop(qwizard);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 128 + signo) << ReadWholeFile(out);
  }
}

// Without any display the window option says so in one line, status 2; an
// empty DISPLAY is said to be empty.
TEST(WindowNoDisplayTest, WindowOptionFailsWithOneLine) {
  struct Case {
    std::optional<std::string> display;
    const char* says;
  };
  const Case cases[] = {
      {std::nullopt, "qwizard: cannot open a window: no graphical display (DISPLAY and WAYLAND_DISPLAY are not set)\n"},
      {std::string(), "qwizard: cannot open a window: no graphical display (DISPLAY is empty)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
    const std::string out = (dir.path() / "out").string();
    const pid_t pid = Spawn({QWIZARD_BINARY, "--display=window"}, out, dir.path().string());
    const auto status = WaitExit(pid, 10000ms);
    if (!status) Stop(pid);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(ReadWholeFile(out), c.says);
  }
}

// With no terminal and an empty DISPLAY there is no display to choose.
TEST(WindowNoDisplayTest, AnEmptyDisplayIsNoDisplayForAuto) {
  TempDir dir;
  ScopedEnv display("DISPLAY", std::string());
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  const std::string out = (dir.path() / "out").string();
  const pid_t pid = Spawn({QWIZARD_BINARY}, out, dir.path().string());
  const auto status = WaitExit(pid, 10000ms);
  if (!status) Stop(pid);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 2);
  EXPECT_NE(ReadWholeFile(out).find("there is no graphical display"), std::string::npos) << ReadWholeFile(out);
}

}  // namespace
}  // namespace qw::test
