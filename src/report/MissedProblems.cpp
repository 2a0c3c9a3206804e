#include "report/MissedProblems.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <tuple>

namespace qw {

MissedRead ReadMissedProblems(const std::string& file, const std::string& learner, std::vector<MissedProblem>& missed,
                              std::string& error, const std::function<void(const std::string&)>& warn,
                              const ReadOptions& options) {
  missed.clear();
  struct stat st {};
  const bool there = stat(file.c_str(), &st) == 0;
  if (!there && errno == ENOENT) return MissedRead::kMissing;
  // Read before anything is drawn, a FIFO or a device would hold the start
  // up for ever, or feed it without end (/dev/zero): only a record file
  // that is a regular file is read, as for --record and --keys (a folder is
  // told as the reader tells it).
  if (there && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    error = file + ": not a regular file";
    return MissedRead::kFailed;
  }

  // Each problem still missed, with the number of the miss that made it so.
  using Key = std::tuple<int, double, double>;
  std::map<Key, std::uint64_t> open;
  std::uint64_t order = 0;
  RecordVisitor visitor;
  visitor.line = [&](const RecordLine& line, const LinePlace&) {
    if (line.type != RecordType::kTry || line.learner != learner) return;
    const Key key{static_cast<int>(line.operation), line.a, line.b};
    if (line.correct)
      open.erase(key);
    else if (line.try_number == 3)
      open.emplace(key, order++);  // missed again while still missed: it keeps its first place
  };
  visitor.warn = warn;
  if (!ReadRecords({file}, visitor, error, options)) return MissedRead::kFailed;

  std::vector<std::pair<std::uint64_t, Key>> by_age;
  by_age.reserve(open.size());
  for (const auto& [key, when] : open) by_age.emplace_back(when, key);
  std::sort(by_age.begin(), by_age.end());
  for (const auto& [when, key] : by_age)
    missed.push_back({static_cast<RecordOperation>(std::get<0>(key)), std::get<1>(key), std::get<2>(key)});
  return MissedRead::kRead;
}

}  // namespace qw
