// Test support for runs of the program in a real terminal: tmux gives it a
// pty on a server of the test's own, keys are typed with send-keys and the
// screen read with capture-pane. Used by the end-to-end, fault and whole-run
// tests.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/Harness.h"

namespace qw {

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

inline std::string Capture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TmuxOptions {
  // The program runs under an interactive shell with job control, so that
  // it can be stopped and brought back.
  bool interactive = false;
  int width = 100;
  int height = 30;
  // Shell commands run after the program and the settings are saved (in its
  // directory, before the status file appears).
  std::string after;
};

class TmuxRun {
 public:
  // Starts the program with `args` in a pane, the terminal settings saved
  // before and after it and its exit status kept in files.
  explicit TmuxRun(const std::string& args, bool interactive = false)
      : TmuxRun(args, TmuxOptions{interactive, 100, 30, ""}) {}
  TmuxRun(const std::string& args, const TmuxOptions& options) {
    static int counter = 0;
    socket_ = "qwizard-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const std::string dir = dir_.path().string();
    std::string script = "cd " + Quote(dir) + " && stty -g > before && " + Quote(QWIZARD_BINARY) + " " + args +
                         "; echo $? > status.tmp; stty -g > after; ";
    if (!options.after.empty()) script += options.after + "; ";
    script += "mv status.tmp status";
    const std::string size = " -x " + std::to_string(options.width) + " -y " + std::to_string(options.height) + " ";
    if (options.interactive) {
      Tmux("-f /dev/null new-session -d" + size + Quote("env PS1='$ ' bash --norc --noprofile -i"));
      Keys(Quote(script) + " Enter");
    } else {
      Tmux("-f /dev/null new-session -d" + size + Quote("sh -c " + Quote(script + "; exec sleep 600")));
    }
  }
  ~TmuxRun() { Tmux("kill-server"); }
  TmuxRun(const TmuxRun&) = delete;
  TmuxRun& operator=(const TmuxRun&) = delete;

  std::string Tmux(const std::string& args) const {
    return Capture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  std::string Screen() const { return Tmux("capture-pane -p"); }
  // The screen with its colours and attributes as escape sequences.
  std::string ScreenWithAttributes() const { return Tmux("capture-pane -p -e"); }
  void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Waits up to `seconds` for `done`; says whether it came.
  bool WaitFor(const std::function<bool()>& done, int seconds = 10) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return done();
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  bool Ended() const { return std::filesystem::exists(dir_.path() / "status"); }
  int Status() const { return std::stoi(ReadFile(dir_.path() / "status")); }
  std::string SettingsBefore() const { return ReadFile(dir_.path() / "before"); }
  std::string SettingsAfter() const { return ReadFile(dir_.path() / "after"); }
  bool CursorVisible() const { return Tmux("display -p '#{cursor_flag}'").substr(0, 1) == "1"; }

  // The program's process id: the child of the pane's shell.
  pid_t ProgramPid() const {
    const std::string shell = Tmux("display -p '#{pane_pid}'");
    if (shell.empty()) return 0;
    const std::string children = ReadFile("/proc/" + std::to_string(std::stoi(shell)) + "/task/" +
                                          std::to_string(std::stoi(shell)) + "/children");
    return children.empty() ? 0 : std::stoi(children);
  }
  std::string DirFile(const std::string& name) const { return ReadFile(dir_.path() / name); }
  // Waits until the program shows something and waits for input.
  bool Started() const {
    return WaitFor([&] {
      const std::string s = Screen();
      return s.find_first_not_of(" \n") != std::string::npos && ProgramPid() > 0;
    });
  }

 private:
  test::TempDir dir_;
  std::string socket_;
};

inline bool HaveTmux() { return Capture("command -v tmux").find("tmux") != std::string::npos; }

// Moves the run on to its end with keys that the screens take, whatever
// screens the chain has: 5 at a menu, 1 at an adapter question, N to a typed
// question, Enter elsewhere.
inline void DriveToTheEnd(const TmuxRun& run) {
  for (int i = 0; i < 200 && !run.Ended(); ++i) {
    const std::string s = run.Screen();
    if (s.find("End Program") != std::string::npos) run.Keys("5");
    else if (s.find("Monochrome") != std::string::npos) run.Keys("1");
    else if (s.find("? ") != std::string::npos) run.Keys("N Enter");
    else run.Keys("Enter");
    run.WaitFor([&] { return run.Ended() || run.Screen() != s; });
  }
}

}  // namespace qw
