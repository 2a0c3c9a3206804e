/*
 * Turns the command line into options, checks the inputs and the output before any reading, and
 * then streams record lines through the filter into a SummaryBuilder. Files and the other record
 * source feed the same two closures, one for a line and one for the end of a file or run, so both
 * are counted alike. The finished summary is rendered whole in memory and only then written. Every
 * fault ends in one message on the error stream and the usage status.
 */
#include "report/ReportCommand.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/ExitStatus.h"
#include "platform/WholeFile.h"
#include "report/RecordReader.h"
#include "report/ReportFormats.h"
#include "report/Summary.h"

namespace qw {

namespace {

// A new form needs three places kept in step: this list, the names in ParseReportOptions and the
// switch in RunReportCommand.
enum class Format { kText, kCsv, kCsvFacts, kCsvDates, kHtml };

// The values here hold when an option is absent. A repeated option replaces the earlier value,
// while file names add up.
struct ReportOptions {
  Format format = Format::kText;
  std::string output;  // empty: standard output
  std::vector<std::string> files;
  RecordFilter filter;
  bool help = false;
  double fluent_seconds = kDefaultFluentSeconds;
};

// "YYYY-MM-DD".
bool IsDate(const std::string& text) {
  // The fixed width, with the year first, is what lets Wanted compare dates as plain text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

// Both ends of the range are included. A line without a date passes when no date was asked for,
// but is dropped as soon as either end is set, since it cannot be shown to lie inside.
bool Wanted(const RecordFilter& filter, const RecordLine& line) {
  if (filter.learner && line.learner != *filter.learner) return false;
  if (!filter.since && !filter.until) return true;
  const std::string_view date = line.Date();
  if (date.empty()) return false;
  return (!filter.since || date >= *filter.since) && (!filter.until || date <= *filter.until);
}

bool ParseReportOptions(const std::vector<std::string>& args, bool has_source, ReportOptions& o, std::string& error) {
  bool options_end = false;
  for (const std::string& arg : args) {
    // A lone "-" and names with a single dash count as files, and after a bare "--" so does
    // everything else, even a name such as "--odd.jsonl".
    if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      o.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const auto eq = arg.find('=');
    // Without an equals sign find gives npos, and substr then takes the whole argument as the
    // name.
    const std::string name = arg.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string();
    // "--help=x" does not match here and falls through to the unknown options.
    if (name == "--help" && !has_value) {
      o.help = true;
    } else if (name == "--format") {
      if (value == "text")
        o.format = Format::kText;
      else if (value == "csv")
        o.format = Format::kCsv;
      else if (value == "csv-facts")
        o.format = Format::kCsvFacts;
      else if (value == "csv-dates")
        o.format = Format::kCsvDates;
      else if (value == "html")
        o.format = Format::kHtml;
      else {
        error = "bad option " + arg + ": expected text, csv, csv-facts, csv-dates or html";
        return false;
      }
    } else if (name == "--fluent-seconds") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // The end check refuses trailing text such as "6s". An empty value needs its own test
      // because strtod then stops at its start, which is also its end. The negated comparisons
      // refuse NaN, for which every ordered comparison is false.
      if (value.empty() || end != value.c_str() + value.size() || !(seconds >= kLeastFluentSeconds) ||
          !(seconds <= kMostFluentSeconds)) {
        error = "bad option " + arg + ": expected seconds from 0.1 to 99";
        return false;
      }
      o.fluent_seconds = seconds;
    } else if (name == "--output") {
      if (value.empty()) {
        error = "bad option " + arg + ": needs a file name";
        return false;
      }
      o.output = value;
    } else if (name == "--since" || name == "--until") {
      if (!IsDate(value)) {
        error = "bad option " + arg + ": expected a date, YYYY-MM-DD";
        return false;
      }
      (name == "--since" ? o.filter.since : o.filter.until) = value;
    } else if (name == "--learner") {
      if (value.empty()) {
        error = "bad option " + arg + ": needs a name";
        return false;
      }
      o.filter.learner = value;
    } else {
      error = "unknown report option " + arg;
      return false;
    }
  }
  // Help is given whatever the files or the source, so it is exempt from both checks below.
  if (!o.help && o.files.empty() && !has_source) {
    error = "report: no record files given";
    return false;
  }
  if (!o.help && !o.files.empty() && has_source) {
    error = "report: give record files or --lrs=URL, not both";
    return false;
  }
  return true;
}

// The output file, written whole beside its final name and renamed over it
// at the end (WholeFile): a report that fails half way never leaves a half
// file, and an old report stays as it was until the new one is complete. A
// device, a FIFO or standard output (/dev/stdout) is written into instead.
class OutputFile {
 public:
  bool Open(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
    struct stat st {};
    // A path that cannot be examined, such as a file not yet there, passes on to Begin, which
    // reports what really prevents writing.
    if (stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        error = "--output=" + path + ": a folder, not a file";
        return false;
      }
      // Writing over a record being read would lose it.
      for (const std::string& input : inputs) {
        struct stat in {};
        // Device and inode identify the file itself, so another spelling of the path or a link to
        // a record is caught too.
        if (stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
          error = "--output=" + path + ": is one of the record files";
          return false;
        }
      }
    }
    // Set before Begin, because Failure puts it into the message.
    path_ = path;
    WholeFileOptions options;
    options.unnamed = false;
    options.sync_file = true;
    options.into_streams = true;
    const std::filesystem::path where(path);
    if (file_.Begin(where.parent_path(), where.filename().string(), options)) return true;
    error = Failure();
    return false;
  }

  bool Finish(std::string_view text, std::string& error) {
    // Commit runs only after a complete write, so the old report is not replaced by a partial one.
    if (file_.Write(text) && file_.Commit()) return true;
    // The message is built before Discard, so that it tells the error of the failed write or
    // commit.
    error = Failure();
    file_.Discard();
    return false;
  }

 private:
  std::string Failure() const {
    return "--output=" + path_ + ": cannot be written (" + std::strerror(file_.error()) + ")";
  }

  std::string path_;
  WholeFile file_;
};

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const RecordSource& source) {
  // One status serves all failures, those of reading and writing as well as bad options.
  const int usage = StatusNumber(ExitStatus::kUsage);
  auto fail = [&](const std::string& message) {
    std::fprintf(err, "qwizard: %s\n", message.c_str());
    return usage;
  };
  ReportOptions options;
  std::string error;
  if (!ParseReportOptions(args, static_cast<bool>(source), options, error)) {
    std::fprintf(err, "qwizard: %s\nusage: %s\n", error.c_str(), ReportUsage().c_str());
    return usage;
  }
  if (options.help) {
    // A help that cannot be written (a full disk, a closed pipe) is a
    // failure, as the program's own --help is.
    const std::string help = "usage: " + ReportUsage() + "\n" + ReportHelp();
    if (std::fwrite(help.data(), 1, help.size(), out) != help.size() || std::fflush(out) != 0 || std::ferror(out))
      return fail("cannot write to standard output");
    return 0;
  }
  // Every fault of the files is told before the reading starts.
  for (const std::string& file : options.files)
    if (!CheckRecordFile(file, error)) return fail(error);
  // Opened ahead of the reading, so an output that cannot be written is told before time goes into
  // the records.
  OutputFile output;
  if (!options.output.empty() && !output.Open(options.output, options.files, error)) return fail(error);

  // A filtered report counts the files (or runs) that hold lines it keeps.
  SummaryBuilder builder(options.fluent_seconds);
  bool kept_any = false;
  const auto add = [&](const RecordLine& line) {
    // Applied to both kinds of input: a source may narrow what it fetches by the filter but need
    // not.
    if (!Wanted(options.filter, line)) return;
    kept_any = true;
    builder.Add(line);
  };
  const auto end = [&] {
    // Without a filter even an empty file counts. Passing over EndFile loses nothing, since a file
    // with no kept line has left no unfinished problem in the builder.
    if (kept_any || !options.filter.any()) builder.EndFile();
    kept_any = false;
  };
  if (source) {
    std::string why;
    std::uint64_t skipped = 0;
    const auto line = [&](const std::string& text) {
      RecordLine parsed;
      if (ParseRecordLine(text, parsed, why)) {
        add(parsed);
      } else if (++skipped == 1) {
        std::fprintf(err, "qwizard: the Learning Record Store: a line skipped: %s\n", why.c_str());
      }
    };
    // A failure part way returns here, so the lines already added never come out as a partial
    // report.
    if (!source(options.filter, line, end, error)) return fail(error);
  } else {
    RecordVisitor visitor;
    visitor.line = [&](const RecordLine& line, const LinePlace&) { add(line); };
    visitor.file_end = [&](const std::string&) { end(); };
    visitor.warn = [&](const std::string& warning) { std::fprintf(err, "qwizard: %s\n", warning.c_str()); };
    if (!ReadRecords(options.files, visitor, error)) return fail(error);
  }
  const Summary summary = builder.Finish();

  std::string text;
  switch (options.format) {
    case Format::kText: text = RenderText(summary); break;
    case Format::kCsv: text = RenderCsv(summary); break;
    case Format::kCsvFacts: text = RenderCsvFacts(summary); break;
    case Format::kCsvDates: text = RenderCsvDates(summary); break;
    case Format::kHtml: text = RenderHtml(summary); break;
  }
  if (!options.output.empty()) {
    if (!output.Finish(text, error)) return fail(error);
    return 0;
  }
  // The flush brings out errors of buffered output, such as a full disk, while the status can
  // still show them.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
    return fail(std::string("cannot write the report (") + std::strerror(errno) + ")");
  return 0;
}

}  // namespace qw
