// The report as CSV (RFC 4180), in three tables, each a file of its own
// with a header: one row per learner and operation that has tries recorded
// (columns added later stand at the end, so that a reader of the earlier
// ones reads on unchanged); one per learner and fact met; one per learner
// and date with facts met.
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
  out += ",facts,fluent_facts\r\n";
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
      const FactsMet facts = FactsMetOf(*learner, operation);
      out += "," + std::to_string(facts.met) + "," + std::to_string(facts.fluent) + "\r\n";
    }
  }
  return out;
}

std::string RenderCsvFacts(const Summary& summary) {
  std::string out = "learner,operation,fact,a,b,tries,first_try_right,median_seconds,fluent\r\n";
  for (const auto& learner : summary.learners) {
    const std::string name = Field(learner->name);
    for (int index = 0; index < kFactCount; ++index) {
      const FactTally* tally = TallyOf(*learner, index);
      if (!tally) continue;
      const Fact fact = FactAt(index);
      const auto [a, b] = FactNumbers(fact);
      const auto median = tally->times ? tally->times->MedianMs() : std::nullopt;
      out += name + "," + OperationName(fact.operation) + "," + FactText(fact) + "," + std::to_string(a) + "," +
             std::to_string(b) + "," + std::to_string(tally->tries) + "," + std::to_string(tally->right) + "," +
             (median ? NumberText(*median / 1000) : std::string()) + "," +
             (IsFluent(tally->tries, tally->right_in_time) ? "yes" : "no") + "\r\n";
    }
  }
  return out;
}

std::string RenderCsvDates(const Summary& summary) {
  std::string out = "learner,date,facts,fluent_facts,fluent_percent\r\n";
  for (const auto& learner : summary.learners) {
    const std::string name = Field(learner->name);
    for (const DayFluency& day : FluencyByDate(*learner))
      out += name + "," + DateOfDays(day.day) + "," + std::to_string(day.facts.met) + "," +
             std::to_string(day.facts.fluent) + "," + std::to_string(Percent(day.facts.fluent, day.facts.met)) + "\r\n";
  }
  return out;
}

}  // namespace qw
