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
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/Harness.h"

namespace qw {

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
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

struct TmuxOptions {
  // The program runs under an interactive shell with job control, so that
  // it can be stopped and brought back.
  bool interactive = false;
  int width = 100;
  int height = 30;
  // Shell commands run after the program and the settings are saved (in its
  // directory, before the status file appears).
  std::string after;
  // Put before the program on its command line (env settings, say).
  std::string prefix;
};

class TmuxRun {
 public:
  // Starts the program with `args` in a pane, the terminal settings saved
  // before and after it and its exit status kept in files.
  explicit TmuxRun(const std::string& args, bool interactive = false)
      : TmuxRun(args, TmuxOptions{interactive, 100, 30, "", ""}) {}
  TmuxRun(const std::string& args, const TmuxOptions& options) {
    static int counter = 0;
    socket_ = "qwizard-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const std::string dir = dir_.path().string();
    std::string script = "cd " + Quote(dir) + " && stty -g > before && " + options.prefix + Quote(QWIZARD_BINARY) +
                         " " + args + "; echo $? > status.tmp; stty -g > after; ";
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
  int Status() const { return std::stoi(test::ReadWholeFile(dir_.path() / "status")); }
  std::string SettingsBefore() const { return test::ReadWholeFile(dir_.path() / "before"); }
  std::string SettingsAfter() const { return test::ReadWholeFile(dir_.path() / "after"); }
  bool CursorVisible() const { return Tmux("display -p '#{cursor_flag}'").substr(0, 1) == "1"; }

  // The program's process id: the child of the pane's shell.
  pid_t ProgramPid() const {
    const std::string shell = Tmux("display -p '#{pane_pid}'");
    if (shell.empty()) return 0;
    const std::string children = test::ReadWholeFile("/proc/" + std::to_string(std::stoi(shell)) + "/task/" +
                                                     std::to_string(std::stoi(shell)) + "/children");
    return children.empty() ? 0 : std::stoi(children);
  }
  std::string DirFile(const std::string& name) const { return test::ReadWholeFile(dir_.path() / name); }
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
    if (s.find("End Program") != std::string::npos)
      run.Keys("5");
    else if (s.find("Monochrome") != std::string::npos)
      run.Keys("1");
    else if (s.find("? ") != std::string::npos)
      run.Keys("N Enter");
    else
      run.Keys("Enter");
    run.WaitFor([&] { return run.Ended() || run.Screen() != s; });
  }
}

// The send-keys arguments of a key script (KeyScript.h): one per key, a
// character typed literally, a named key by its tmux name.
inline std::vector<std::string> TmuxKeys(std::string_view script) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{' && i + 1 < script.size() && script[i + 1] != '{') {
      const std::size_t end = script.find('}', i);
      keys.emplace_back(script.substr(i + 1, end - i - 1));
      i = end;
    } else {
      if (script[i] == '{') ++i;  // {{ is a brace
      keys.push_back("-l " + Quote(std::string(1, script[i])));
    }
  }
  return keys;
}

// A screen's text as compared: the first `rows` lines, each without its
// trailing blanks.
inline std::string ScreenRows(const std::string& text, int rows = 25) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  for (int r = 0; r < rows; ++r) {
    if (!std::getline(in, line)) line.clear();
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// Whether the cells at the first `marker` of a capture-pane -e text are
// shown with the terminal's own colours and no attributes: the escape
// sequences before it are followed from the start.
inline bool PlainAt(const std::string& captured, const std::string& marker) {
  const std::size_t at = captured.find(marker);
  if (at == std::string::npos) return false;
  bool fg = false, bg = false;
  std::set<int> attributes;
  for (std::size_t i = captured.find("\x1b[", 0); i < at; i = captured.find("\x1b[", i + 1)) {
    const std::size_t end = captured.find_first_not_of("0123456789;:", i + 2);
    if (end == std::string::npos || end >= at || captured[end] != 'm') continue;
    std::vector<int> params;
    std::string number;
    for (std::size_t j = i + 2; j <= end; ++j) {
      if (captured[j] >= '0' && captured[j] <= '9') {
        number += captured[j];
      } else {
        params.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      }
    }
    for (std::size_t k = 0; k < params.size(); ++k) {
      const int p = params[k];
      if (p == 0) {
        fg = bg = false;
        attributes.clear();
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        fg = true;
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        bg = true;
      } else if (p == 38 || p == 48) {
        (p == 38 ? fg : bg) = true;
        k = params.size();  // the colour's numbers follow
      } else if (p == 39) {
        fg = false;
      } else if (p == 49) {
        bg = false;
      } else if (p >= 1 && p <= 9) {
        attributes.insert(p);
      } else if (p >= 21 && p <= 29) {
        attributes.erase(p - 20);
        if (p == 22) attributes.erase(1);
        if (p == 25) attributes.erase(6);
      }
    }
  }
  return !fg && !bg && attributes.empty();
}

// Waits until the screen has stood still for `still`: the program waits
// for a key.
inline bool WaitUntilStill(const TmuxRun& run, std::chrono::milliseconds still) {
  std::string last = run.Screen();
  auto since = std::chrono::steady_clock::now();
  return run.WaitFor([&] {
    const std::string now = run.Screen();
    if (now != last) {
      last = now;
      since = std::chrono::steady_clock::now();
    }
    return std::chrono::steady_clock::now() - since >= still;
  });
}

}  // namespace qw
