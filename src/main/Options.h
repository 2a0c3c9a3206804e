// The command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lrs/LrsSettings.h"
#include "presenters/PresenterSettings.h"

namespace qw {

enum class DisplayChoice { kAuto, kTerminal, kWindow, kHeadless };

struct Options {
  DisplayChoice display = DisplayChoice::kAuto;
  PresenterSettings presenter;
  double pause_scale = 1.0;
  std::optional<double> seed_time;
  std::optional<std::string> keys_file;
  std::optional<std::string> snapshots_dir;
  std::optional<std::string> record_file;   // --record: the learning record
  std::optional<std::string> learner;       // --learner; the login name when not given
  std::vector<int> tables;                  // --tables, in order, each once; empty when not given
  std::optional<std::string> retry_missed;  // --retry-missed=FILE
  LrsOptions lrs;                           // --lrs=URL and its settings
  bool help = false;
  bool version = false;
};

// A fault in the options: the argument as given, and why it is refused.
struct OptionFault {
  std::string arg;
  std::string why;  // empty for an option that does not exist
};

// Parses the arguments after the program name. On a fault gives false with
// the bad option and why in `fault`, or, in the second form, a one-line
// message naming it in `error`.
bool ParseOptions(const std::vector<std::string>& args, Options& options, OptionFault& fault);
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The usage line, as shown after a fault in the options.
std::string UsageText();

// The usage line, then every option with what it does, and the exit
// statuses: the text of --help.
std::string HelpText();

inline constexpr const char* kVersion = "1.0.0";

}  // namespace qw
