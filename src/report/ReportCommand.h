// `qwizard report [--format=F] [--fluent-seconds=S] [--output=FILE]
// [--since=D] [--until=D] [--learner=NAME] FILE...`: reads learning records
// and prints their summary. main hands it the arguments after the word
// "report", and, for `--lrs=URL`, a source of record lines other than files
// (a Learning Record Store) that it reads instead.
//
// Statuses: 0 when the report was written (lines that could not be read are
// warned about on stderr and skipped); 2, after one line on stderr, for a
// bad option, a record file that cannot be read, or an output that cannot
// be written.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qw {

// The usage lines of the report and what it does, also shown by the
// program's --help (inline, so that the browser build's help needs nothing
// of the report). Lines of at most 80 columns, the usage's second line
// indented to stand under the first's options when the first is `indent`
// characters in.
inline std::string ReportUsage(std::size_t indent = 7) {
  return "qwizard report [--format=F] [--fluent-seconds=S] [--output=FILE]\n" + std::string(indent + 15, ' ') +
         "[--since=D] [--until=D] [--learner=NAME] FILE...|--lrs=URL";
}
inline std::string ReportHelp() {
  return "      Reads learning records and prints a summary per learner and for the\n"
         "      class: problems done by operation and try, the median time, the\n"
         "      problems most often missed, the column patterns the digits show and\n"
         "      the facts worked at the first try, with those that are fluent.\n"
         "      --format=F: text (the default); csv, a row per learner and\n"
         "      operation; csv-facts, a row per learner and fact; csv-dates, a row\n"
         "      per learner and date; html, one page with plots.\n"
         "      --fluent-seconds=S: a fact is fluent when right at the first try\n"
         "      within S seconds at least half the times (0.1 to 99; 6 if not given).\n"
         "      --output=FILE: the report written whole to FILE.\n"
         "      --since=D, --until=D: only the lines of those days (YYYY-MM-DD, in\n"
         "      UTC, both included); --learner=NAME: only that learner's.\n"
         "      --lrs=URL: the records read from the Learning Record Store at URL\n"
         "      instead of files, each run counted as a file.\n";
}

// Which lines the report keeps: a learner's, and those of the days from
// `since` to `until` ("YYYY-MM-DD", by the lines' UTC times).
struct RecordFilter {
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::optional<std::string> learner;
  bool any() const { return since || until || learner; }
};

// Record lines from elsewhere than files: hands each line's text to `line`
// and marks the end of each run's lines with `run_end` (the report counts a
// run as it counts a file); the filter may narrow what it asks for. False,
// with a one-line `error`, when the lines cannot be read.
using RecordSource =
    std::function<bool(const RecordFilter& filter, const std::function<void(const std::string& line)>& line,
                       const std::function<void()>& run_end, std::string& error)>;

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out = stdout, std::FILE* err = stderr,
                     const RecordSource& source = nullptr);

}  // namespace qw
