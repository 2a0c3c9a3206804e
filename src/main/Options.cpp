/*
 * Turns the command line into an Options value and writes the usage and help texts. ParseOptions
 * takes the arguments in order, splits each at its first '=', checks the value and stores it, and
 * stops at the first fault; names it does not know go to the Learning Record Store's own parser. A
 * last check over the whole list follows the loop. The texts are built from the table of option
 * forms, which the parser does not read, so a new option has to be entered in both places.
 */
#include "main/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "report/ReportCommand.h"

namespace qw {
namespace {

// Accepts text only when strtod consumes all of it: "5x" fails on the end pointer, "1e999" on
// errno, and "inf" and "nan", which strtod does read, on isfinite. errno is zeroed first because
// strtod leaves it alone on success. `value` may be overwritten even when the result is false, so
// callers pass a local.
bool ParseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// A list of times tables, 1 to 99: "7", "6-9", "2,5,10", "2,6-9". Gives
// them in order, each once.
bool ParseTables(const std::string& text, std::vector<int>& tables) {
  constexpr int kMostTable = 99;
  // Indexed by the table's number, hence the extra element. Marking instead of appending is what
  // sorts the result and drops duplicates: "6-9,2,7" marks 2, 6, 7, 8 and 9.
  bool seen[kMostTable + 1] = {};
  auto number = [&](std::string_view digits, int& n) {
    // The limit of two digits keeps n small before the range check. "07" counts as 7, "100" fails
    // by its length and "0" by the range.
    if (digits.empty() || digits.size() > 2) return false;
    n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kMostTable;
  };
  std::string_view rest = text;
  if (rest.empty()) return false;
  for (;;) {
    const auto comma = rest.find(',');
    // Without a comma the count is npos, so the item is all that remains; the dash below works the
    // same way for a single number.
    const std::string_view item = rest.substr(0, comma);
    const auto dash = item.find('-');
    int first = 0;
    int last = 0;
    if (!number(item.substr(0, dash), first)) return false;
    last = first;
    // A descending range such as "9-6" is refused, not swapped. In "2-5-9" the second part is
    // "5-9", which is no number, so it fails too.
    if (dash != std::string_view::npos && (!number(item.substr(dash + 1), last) || last < first)) return false;
    for (int n = first; n <= last; ++n) seen[n] = true;
    if (comma == std::string_view::npos) break;
    // After a trailing comma, as in "2,", an empty rest goes round once more and is refused as an
    // empty number.
    rest.remove_prefix(comma + 1);
  }
  // The caller's list is touched only now that the whole text has proved good, so a refused list
  // leaves it as it was.
  tables.clear();
  for (int n = 1; n <= kMostTable; ++n)
    if (seen[n]) tables.push_back(n);
  return true;
}

// One entry per option, in the order of the usage line: its form, then what
// it does, in lines of at most 72 characters.
struct OptionHelp {
  // Shown in brackets in the usage line and as the heading of the option's entry in the help.
  const char* form;
  const char* text;
};

// The lines are broken by hand: HelpText only indents them by 6, which brings 72 characters to
// column 78. No entry ends in a line break, since HelpText adds it.
constexpr OptionHelp kOptionHelp[] = {
    {"--display=auto|terminal|window|headless",
     "Where the screen is shown. auto (the default) takes the terminal when\n"
     "standard input and output are one, otherwise a window when a graphical\n"
     "display is at hand (DISPLAY or WAYLAND_DISPLAY is set). headless shows\n"
     "nothing: keys come from --keys and the screen goes to --snapshots. With\n"
     "auto, giving --keys or --snapshots chooses headless."},
    {"--graphics=auto|pixels|blocks",
     "How a terminal shows the EGA/VGA page: as pixels (sixel or the kitty\n"
     "graphics protocol, where the terminal has them) or as block characters.\n"
     "auto asks the terminal."},
    {"--blocks=auto|sextants",
     "The characters of the EGA/VGA page as blocks in a terminal. auto (the\n"
     "default) takes half blocks and box drawing, which every common font\n"
     "has, and sextants (2 by 3 blocks, finer) in terminals known to draw\n"
     "them themselves (kitty, foot, WezTerm). sextants takes them in any\n"
     "terminal, for a font that has them."},
    {"--aspect=square|4:3",
     "The pixel shape in a window: square pixels, or the look of a 640 by 350\n"
     "picture on a 4:3 display."},
    {"--fullscreen", "Opens the window full screen."},
    {"--pause-scale=X",
     "Multiplies every pause of the program by X (0 to 1000; one count lasts\n"
     "1 ms times X). 0 runs with no waiting at all, for tests and\n"
     "demonstrations."},
    {"--seed-time=SECONDS",
     "Seeds the random problems from SECONDS since midnight (0 to 86399.99)\n"
     "instead of the clock, so that a class, or a test, gets the same\n"
     "problems every time."},
    {"--keys=FILE",
     "Headless runs: the keys to type. Plain characters stand for themselves;\n"
     "named keys are written in braces: {Enter}, {Esc}, {Backspace}, {Tab},\n"
     "{Up}, {Down}, {Left}, {Right}, {Home}, {End}, {PgUp}, {PgDn}, {Ins},\n"
     "{Del}, {F1} to {F12} and {Break}; {{ is a literal brace. Line ends in\n"
     "the file are layout only."},
    {"--snapshots=DIR",
     "Headless runs: writes the screen to DIR (made when missing) before each\n"
     "key is taken, at each pause and at the end, as numbered .txt (25 lines\n"
     "of 80 characters) and .png (the 640 by 350 picture) files."},
    {"--record=FILE",
     "Appends to FILE a record of every try, digit by digit, one JSON line\n"
     "each, for the teacher (qwizard report reads it). Never truncated."},
    {"--learner=NAME", "The learner named in the record (default: the login name)."},
    {"--tables=LIST",
     "Multiplication and division from these times tables only: 7, 6-9,\n"
     "2,5,10 (1 to 99). The other number is drawn from 2 to 12."},
    {"--retry-missed=FILE",
     "Within each problem set, asks first (oldest first) the problems that the\n"
     "record FILE shows this learner got wrong after the third try, until a\n"
     "later line shows one answered right."},
    {"--lrs=URL",
     "Sends the learning record, also without --record, to the Learning\n"
     "Record Store whose xAPI endpoint is URL, as xAPI statements. They are\n"
     "queued first in FILE.lrs-queue beside --record's FILE, or else in\n"
     "$XDG_STATE_HOME/qwizard/lrs-queue (~/.local/state/qwizard/lrs-queue),\n"
     "and sent in the background; what the run's end leaves unsent is sent\n"
     "by the next run or by qwizard lrs-send. The store's credentials come\n"
     "from QWIZARD_LRS_AUTH=user:password or from --lrs-auth."},
    {"--lrs-auth=FILE",
     "The store's credentials: user:password on the first line of FILE,\n"
     "which must be readable by its owner only."},
    {"--lrs-homepage=URL",
     "The home page under which the store names the learners' accounts\n"
     "(default: https://qwizard.example)."},
    {"--lrs-activities=IRI",
     "The base of the IRIs naming the drill, its problem sets and its\n"
     "problems in the store (default: https://qwizard.example/xapi)."},
    {"--help", "Shows this help and ends."},
    {"--version", "Shows the version and ends."},
};

// One entry per exit status.
struct StatusHelp {
  // At most 7 characters, because HelpText puts two blanks before it and cuts the label to 9.
  const char* status;
  const char* text;
};

constexpr StatusHelp kStatusHelp[] = {
    {"0",
     "every orderly end: after the closing screen, after the report of an\n"
     "error (its code and location), or when the window is closed"},
    {"1", "an error inside the error handling itself, after its report and a key"},
    {"2",
     "a bad command line, a key script or snapshot folder that cannot be\n"
     "used, no terminal or window to be had, or this help or the version\n"
     "that cannot be written"},
    {"3", "a headless key script ran out while the program waited for a key"},
    {"130", "the break key (Ctrl+C, Ctrl+Break), after its report and a key"},
    {"128+N", "ended by signal N (SIGTERM, SIGHUP), with the terminal restored"},
};

// `text` with every line after the first indented by `indent` blanks.
std::string Indented(const char* text, std::size_t indent) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    out += *c;
    if (*c == '\n') out.append(indent, ' ');
  }
  return out;
}

}  // namespace

// Tracks the length of the current line to decide where to break. The start is 14 characters and
// the first item 41, which with the blank between makes 56; the second, 31 long, would reach 88,
// so it opens a new line.
std::string UsageText() {
  // The bracketed forms, wrapped to 80 columns under the first.
  const std::string start = "usage: qwizard";
  std::string text = start;
  std::size_t line_length = start.size();
  for (const OptionHelp& option : kOptionHelp) {
    const std::string item = std::string("[") + option.form + "]";
    if (line_length + 1 + item.size() > 80) {
      // These 14 blanks and the blank put before each item align the continued lines with the
      // first bracket.
      text += "\n" + std::string(start.size(), ' ');
      line_length = start.size();
    }
    text += " " + item;
    line_length += 1 + item.size();
  }
  // Seven blanks, the width of "usage: ", place the other commands' forms under the program's
  // name.
  return text + "\n       " + ReportUsage() + "\n       " + LrsSendUsage() + "\n";
}

std::string HelpText() {
  std::string text = UsageText();
  text +=
      "\n"
      "An arithmetic drill on an emulated PC screen: addition, subtraction,\n"
      "multiplication and division, three tries a problem, and a results table\n"
      "at the end.\n"
      "\n"
      "Options:\n";
  for (const OptionHelp& option : kOptionHelp) {
    text += std::string("  ") + option.form + "\n      " + Indented(option.text, 6) + "\n";
  }
  text += "\nThe report:\n  " + ReportUsage(2) + "\n" + ReportHelp();
  text += "\nSending the queue:\n  " + LrsSendUsage() +
          "\n"
          "      Sends to the Learning Record Store what runs with --lrs left in the\n"
          "      queue (beside --record's FILE, or in the state folder) and ends:\n"
          "      status 0 when nothing is left, 1 when statements are left.\n";
  text += "\nExit statuses:\n";
  for (const StatusHelp& status : kStatusHelp) {
    std::string label = std::string("  ") + status.status;
    // Pads the short labels so that the texts start in one column, the same 9 that Indented gives
    // the lines after the first.
    label.resize(9, ' ');
    text += label + Indented(status.text, 9) + "\n";
  }
  return text;
}

// Rewords the fault of the other overload as one line. An empty reason marks an unknown option;
// otherwise "--seed-time=abc" gives "bad option --seed-time=abc: expected seconds since midnight,
// 0 to 86399.99". `error` is left alone on success.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  OptionFault fault;
  if (ParseOptions(args, options, fault)) return true;
  error = fault.why.empty() ? "unknown option " + fault.arg : "bad option " + fault.arg + ": " + fault.why;
  return false;
}

// Values are stored as they are read, so after a false result `o` may hold those of the earlier
// arguments and should not be used. When an option handled here is repeated, the last value
// stands.
bool ParseOptions(const std::vector<std::string>& args, Options& o, OptionFault& fault) {
  for (const std::string& arg : args) {
    // Only the first '=' splits, so a value may contain more of them: "--keys=a=b" names the file
    // "a=b".
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string();
    // Gives false in every case, so that a branch can record the fault and clear `ok` in one
    // assignment.
    auto bad = [&](const char* why) {
      fault = {arg, why};
      return false;
    };
    // Tests for the '=' and not for an empty value, so "--help=" is refused as well.
    auto flag = [&](bool& target) {
      if (has_value) return bad("takes no value");
      target = true;
      return true;
    };
    bool ok = true;
    if (name == "--help") {
      // Does not end the loop: a fault in a later argument still wins over the help.
      ok = flag(o.help);
    } else if (name == "--version") {
      ok = flag(o.version);
    } else if (name == "--fullscreen") {
      ok = flag(o.presenter.fullscreen);
    } else if (!has_value && name.rfind("--", 0) == 0 &&
               (name == "--display" || name == "--graphics" || name == "--blocks" || name == "--aspect" ||
                name == "--pause-scale" || name == "--seed-time" || name == "--keys" || name == "--snapshots" ||
                name == "--record" || name == "--learner" || name == "--tables" || name == "--retry-missed")) {
      // Catches a listed option given without '='. One left out of the list would reach its own
      // branch with an empty value and get that branch's message instead. The store's options are
      // not listed; their parser receives them as given.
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
    } else if (name == "--blocks") {
      if (value == "auto")
        o.presenter.blocks = BlockChoice::kAuto;
      else if (value == "sextants")
        o.presenter.blocks = BlockChoice::kSextants;
      else
        ok = bad("expected auto or sextants");
    } else if (name == "--aspect") {
      if (value == "square")
        o.presenter.aspect = Aspect::kSquare;
      else if (value == "4:3")
        o.presenter.aspect = Aspect::kFourThree;
      else
        ok = bad("expected square or 4:3");
    } else if (name == "--pause-scale") {
      double v = 0;
      // ParseReal has already refused NaN, for which both comparisons would be false. 0 and 1000
      // themselves are accepted.
      if (!ParseReal(value, v) || v < 0 || v > 1000)
        ok = bad("expected a number from 0 to 1000");
      else
        o.pause_scale = v;
    } else if (name == "--seed-time") {
      double v = 0;
      // The upper bound is open: 86400 seconds is 24 hours, already the next midnight.
      if (!ParseReal(value, v) || v < 0 || v >= 86400)
        ok = bad("expected seconds since midnight, 0 to 86399.99");
      else
        o.seed_time = v;
    } else if (name == "--keys") {
      // Refusing the empty value means that a file name, once set, is never an empty string. The
      // folder, record, learner and retry options below keep the same rule.
      if (value.empty())
        ok = bad("needs a file name");
      else
        o.keys_file = value;
    } else if (name == "--snapshots") {
      if (value.empty())
        ok = bad("needs a folder name");
      else
        o.snapshots_dir = value;
    } else if (name == "--record") {
      if (value.empty())
        ok = bad("needs a file name");
      else
        o.record_file = value;
    } else if (name == "--learner") {
      if (value.empty())
        ok = bad("needs a name");
      else
        o.learner = value;
    } else if (name == "--tables") {
      if (!ParseTables(value, o.tables)) ok = bad("expected tables from 1 to 99, such as 7, 6-9 or 2,5,10");
    } else if (name == "--retry-missed") {
      if (value.empty())
        ok = bad("needs a file name");
      else
        o.retry_missed = value;
    } else {
      LrsOptionFault lrs_fault;
      // Gets the whole argument, not the split name and value. Anything unclaimed, a bare word
      // included, ends as kNotOurs, and its empty reason tells the callers that no such option
      // exists.
      switch (ParseLrsOption(arg, o.lrs, lrs_fault)) {
        case LrsOptionMatch::kTaken: break;
        case LrsOptionMatch::kBad:
          fault = {lrs_fault.arg, lrs_fault.why};
          ok = false;
          break;
        case LrsOptionMatch::kNotOurs:
          fault = {arg, ""};
          ok = false;
          break;
      }
    }
    if (!ok) return false;
  }
  // Has to wait for the end of the loop, because it weighs the full argument list against the
  // finished store settings. It can therefore refuse a command line whose arguments each passed on
  // their own.
  if (const auto lrs_fault = SettingWithoutStore(args, o.lrs)) {
    fault = {lrs_fault->arg, lrs_fault->why};
    return false;
  }
  return true;
}

}  // namespace qw
