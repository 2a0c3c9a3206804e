#include "main/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "report/ReportCommand.h"

namespace qw {
namespace {

bool ParseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

std::string UsageText() {
  return "usage: qwizard [--display=auto|terminal|window|headless] [--graphics=auto|pixels|blocks]\n"
         "               [--aspect=square|4:3] [--fullscreen] [--pause-scale=X] [--seed-time=SECONDS]\n"
         "               [--keys=FILE] [--snapshots=DIR] [--learner=NAME] [--retry-missed=FILE]\n"
         "               [--help] [--version]\n"
         "       " +
         ReportUsage() + "\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (const std::string& arg : args) {
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string();
    auto bad = [&](const char* why) {
      error = "bad option " + arg + ": " + why;
      return false;
    };
    auto flag = [&](bool& target) {
      if (has_value) return bad("takes no value");
      target = true;
      return true;
    };
    bool ok = true;
    if (name == "--help") {
      ok = flag(o.help);
    } else if (name == "--version") {
      ok = flag(o.version);
    } else if (name == "--fullscreen") {
      ok = flag(o.presenter.fullscreen);
    } else if (!has_value && name.rfind("--", 0) == 0 &&
               (name == "--display" || name == "--graphics" || name == "--aspect" || name == "--pause-scale" ||
                name == "--seed-time" || name == "--keys" || name == "--snapshots" || name == "--learner" ||
                name == "--retry-missed")) {
      ok = bad("needs a value");
    } else if (name == "--display") {
      if (value == "auto")
        o.display = DisplayChoice::kAuto;
      else if (value == "terminal")
        o.display = DisplayChoice::kTerminal;
      else if (value == "window")
        o.display = DisplayChoice::kWindow;
      else if (value == "headless")
        o.display = DisplayChoice::kHeadless;
      else
        ok = bad("expected auto, terminal, window or headless");
    } else if (name == "--graphics") {
      if (value == "auto")
        o.presenter.graphics = GraphicsChoice::kAuto;
      else if (value == "pixels")
        o.presenter.graphics = GraphicsChoice::kPixels;
      else if (value == "blocks")
        o.presenter.graphics = GraphicsChoice::kBlocks;
      else
        ok = bad("expected auto, pixels or blocks");
    } else if (name == "--aspect") {
      if (value == "square")
        o.presenter.aspect = Aspect::kSquare;
      else if (value == "4:3")
        o.presenter.aspect = Aspect::kFourThree;
      else
        ok = bad("expected square or 4:3");
    } else if (name == "--pause-scale") {
      double v = 0;
      if (!ParseReal(value, v) || v < 0 || v > 1000)
        ok = bad("expected a number from 0 to 1000");
      else
        o.pause_scale = v;
    } else if (name == "--seed-time") {
      double v = 0;
      if (!ParseReal(value, v) || v < 0 || v >= 86400)
        ok = bad("expected seconds since midnight, 0 to 86399.99");
      else
        o.seed_time = v;
    } else if (name == "--keys") {
      if (value.empty())
        ok = bad("needs a file name");
      else
        o.keys_file = value;
    } else if (name == "--snapshots") {
      if (value.empty())
        ok = bad("needs a folder name");
      else
        o.snapshots_dir = value;
    } else if (name == "--learner") {
      if (value.empty())
        ok = bad("needs a name");
      else
        o.learner = value;
    } else if (name == "--retry-missed") {
      if (value.empty())
        ok = bad("needs a file name");
      else
        o.retry_missed = value;
    } else {
      error = "unknown option " + arg;
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace qw
