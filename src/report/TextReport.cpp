// The report as text: per learner, then for the whole class, a table of the
// operations, the problems most often missed, the column patterns and the
// facts met.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "report/ReportFormats.h"

namespace qw {

// Takes milliseconds, as MedianMs gives them: 2500 reaches NumberText as 2.5.
std::string SecondsText(double ms) { return NumberText(ms / 1000) + " s"; }

namespace {

// Fills with blanks up to the width, in front of the text when right is true: "42" at width 9 gets
// seven blanks before it. Text already that wide comes back whole, so a long value pushes its row
// out of line but loses no digits; the early return also keeps the unsigned subtraction from
// wrapping.
std::string Padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

// The first ten characters of a time are its date. A first time shorter than that gives an empty
// text, which RenderText takes as the sign to leave the span out.
std::string Span(const LearnerSummary& s) {
  if (s.first_time.size() < 10) return "";
  const std::string first = s.first_time.substr(0, 10);
  const std::string last = s.last_time.substr(0, 10);
  return first == last ? first : first + " to " + last;
}

// The facts met, operation by operation in the order of their grids: a row
// each with its first tries, how many were right, their median time and
// whether it is fluent.
void Facts(std::string& out, const LearnerSummary& s, double fluent_seconds) {
  if (!s.facts) return;
  out +=
      "  Facts at the first try (fluent: right within " + NumberText(fluent_seconds) + " s at least half the times):\n";
  out += "    " + Padded("fact", 10, false) + Padded("tries", 7, true) + Padded("right", 7, true) +
         Padded("median time", 13, true) + "  fluent\n";
  for (int fact = 0; fact < kFactCount; ++fact) {
    const FactTally* tally = TallyOf(s, fact);
    if (!tally) continue;
    const auto median = tally->times ? tally->times->MedianMs() : std::nullopt;
    out += "    " + Padded(FactText(FactAt(fact)), 10, false) + Padded(Count(tally->tries), 7, true) +
           Padded(Count(tally->right), 7, true) + Padded(median ? SecondsText(*median) : "-", 13, true) +
           (IsFluent(tally->tries, tally->right_in_time) ? "  yes\n" : "  no\n");
  }
}

void Section(std::string& out, const LearnerSummary& s, std::size_t most_missed, double fluent_seconds) {
  out += "  operation        problems  1st try  2nd try  3rd try    wrong  median time\n";
  bool any = false;
  for (RecordOperation operation : kOperations) {
    const OperationSummary& op = s.of(operation);
    if (op.tries == 0) continue;
    any = true;
    const auto median = op.times.MedianMs();
    out += "  " + Padded(OperationName(operation), 15, false) + Padded(Count(op.outcomes.done()), 10, true) +
           Padded(Count(op.outcomes.first), 9, true) + Padded(Count(op.outcomes.second), 9, true) +
           Padded(Count(op.outcomes.third), 9, true) + Padded(Count(op.outcomes.wrong), 9, true) +
           Padded(median ? SecondsText(*median) : "-", 13, true) + "\n";
  }
  if (!any) out += "  (no problems recorded)\n";

  const auto missed = MostMissed(s, most_missed);
  if (!missed.empty()) {
    out += "  Most often missed (wrong at the first try):";
    std::string sep = " ";
    for (const auto& [key, count] : missed) {
      out += sep + ProblemText(key.operation, key.a, key.b) + " (" + Count(count) + (count == 1 ? " time)" : " times)");
      sep = ", ";
    }
    out += "\n";
  }

  // The names padded to the longest shown, so that the counts line up.
  std::size_t name_width = 0;
  for (ColumnPattern pattern : kPatternsShown)
    if (PatternOverall(s, pattern).count != 0) name_width = std::max(name_width, std::strlen(PatternName(pattern)));
  if (name_width != 0) out += "  Column patterns:\n";
  for (ColumnPattern pattern : kPatternsShown) {
    const PatternTally tally = PatternOverall(s, pattern);
    if (tally.count == 0) continue;
    out += "    " + Padded(PatternName(pattern), name_width, false) + Padded(Count(tally.count), 6, true) + "  e.g. " +
           tally.example + "\n";
  }
  Facts(out, s, fluent_seconds);
}

// Names come from the records: a control character in one (an escape
// sequence) must not reach the terminal. C0 controls but the line end, DEL
// and the C1 controls (U+0080 to U+009F) become "?".
std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast, pass the
    // test for below 0x20 and turn accented letters into "?".
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';
      // Steps over the second byte, so the pair C2 9B gives one "?"; C2 A9 fails the range test
      // and is copied unchanged.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string RenderText(const Summary& summary) {
  std::string out = "Learning record report: " + Count(summary.learners.size()) +
                    (summary.learners.size() == 1 ? " learner, " : " learners, ") + Count(summary.files) +
                    (summary.files == 1 ? " file" : " files");
  const std::string span = Span(*summary.whole_class);
  if (!span.empty()) out += ", " + span + " (UTC)";
  out += "\n";
  for (const auto& learner : summary.learners) {
    out += "\n" + learner->name;
    const std::string learner_span = Span(*learner);
    if (!learner_span.empty()) out += ", " + learner_span;
    out += ", " + Count(learner->runs) + (learner->runs == 1 ? " run" : " runs") + "\n";
    Section(out, *learner, 5, summary.fluent_seconds);
  }
  out += "\nWhole class: " + Count(summary.learners.size()) +
         (summary.learners.size() == 1 ? " learner" : " learners") + "\n";
  Section(out, *summary.whole_class, 10, summary.fluent_seconds);
  return Printable(out);
}

}  // namespace qw
