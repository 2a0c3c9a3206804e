#include "report/ReportCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/ExitStatus.h"
#include "report/RecordReader.h"
#include "report/ReportFormats.h"
#include "report/Summary.h"

namespace qw {

namespace {

enum class Format { kText, kCsv, kCsvFacts, kCsvDates, kHtml };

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
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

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
    if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      o.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string();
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

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// The output file, written whole beside its final name and renamed over it
// at the end: a report that fails half way never leaves a half file, and an
// old report stays as it was until the new one is complete.
class OutputFile {
 public:
  ~OutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
  }

  bool Open(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        error = "--output=" + path + ": a folder, not a file";
        return false;
      }
      // Writing over a record being read would lose it.
      for (const std::string& input : inputs) {
        struct stat in {};
        if (stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
          error = "--output=" + path + ": is one of the record files";
          return false;
        }
      }
    }
    path_ = path;
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = dir + "." + base + ".XXXXXX";
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
      error = "--output=" + path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
    temp_ = name;
    // A report is an ordinary file: readable as the umask allows.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, static_cast<mode_t>(0666 & ~mask));
    return true;
  }

  bool Finish(std::string_view text, std::string& error) {
    if (!WriteAll(fd_, text) || fsync(fd_) != 0 || close(fd_) != 0) {
      error = "--output=" + path_ + ": cannot be written (" + std::strerror(errno) + ")";
      fd_ = -1;
      return false;
    }
    fd_ = -1;
    if (rename(temp_.c_str(), path_.c_str()) != 0) {
      error = "--output=" + path_ + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
    temp_.clear();
    return true;
  }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const RecordSource& source) {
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
    std::fprintf(out, "usage: %s\n%s", ReportUsage().c_str(), ReportHelp().c_str());
    return 0;
  }
  // Every fault of the files is told before the reading starts.
  for (const std::string& file : options.files)
    if (!CheckRecordFile(file, error)) return fail(error);
  OutputFile output;
  if (!options.output.empty() && !output.Open(options.output, options.files, error)) return fail(error);

  // A filtered report counts the files (or runs) that hold lines it keeps.
  SummaryBuilder builder(options.fluent_seconds);
  bool kept_any = false;
  const auto add = [&](const RecordLine& line) {
    if (!Wanted(options.filter, line)) return;
    kept_any = true;
    builder.Add(line);
  };
  const auto end = [&] {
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
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
    return fail(std::string("cannot write the report (") + std::strerror(errno) + ")");
  return 0;
}

}  // namespace qw
