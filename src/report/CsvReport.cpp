// The report as CSV (RFC 4180): a header, then one row per learner and
// operation that has tries recorded.
#include <string>

#include "report/ReportFormats.h"

namespace qw {

namespace {

// A field quoted when it must be. A name that a spreadsheet would take for
// a formula (=, +, -, @, a tab or CR first) is kept as text by a leading
// apostrophe, so opening the report never runs what a record holds.
std::string Field(const std::string& text) {
  std::string value = text;
  if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@' || value[0] == '\t' ||
                         value[0] == '\r'))
    value.insert(0, 1, '\'');
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string RenderCsv(const Summary& summary) {
  std::string out = "learner,operation,problems,first_try,second_try,third_try,wrong,median_seconds";
  for (ColumnPattern pattern : kColumnPatterns) out += std::string(",") + PatternKey(pattern);
  out += "\r\n";
  for (const auto& learner : summary.learners) {
    for (RecordOperation operation : kOperations) {
      const OperationSummary& op = learner->of(operation);
      if (op.tries == 0) continue;
      const auto median = op.times.MedianMs();
      out += Field(learner->name) + "," + OperationName(operation) + "," + std::to_string(op.outcomes.done()) + "," +
             std::to_string(op.outcomes.first) + "," + std::to_string(op.outcomes.second) + "," +
             std::to_string(op.outcomes.third) + "," + std::to_string(op.outcomes.wrong) + "," +
             (median ? NumberText(*median / 1000) : std::string());
      for (const PatternTally& tally : op.patterns) out += "," + std::to_string(tally.count);
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace qw
