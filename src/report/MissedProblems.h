// The problems a learner still has to get right, from a learning record:
// for `--retry-missed=FILE`, read once by main at start-up.
//
// A problem (operation, a, b) is missed when a try line of the learner
// records it wrong at the third try; it stops being missed when a later try
// line of the learner answers the same problem right. What is left is given
// oldest first: by the line of the miss that made it missed, in file order.
#pragma once

#include <string>
#include <vector>

#include "report/RecordReader.h"

namespace qw {

struct MissedProblem {
  RecordOperation operation = RecordOperation::kAddition;
  double a = 0;
  double b = 0;
};

enum class MissedRead {
  kRead,     // `missed` holds what the file records (maybe nothing)
  kMissing,  // no such file: nothing to ask again
  kFailed,   // a folder, unreadable: `error` says so
};

// Reads `file` for `learner`; `warn` gets the lines that were skipped.
// `options` as for ReadRecords (a host without threads reads with one).
MissedRead ReadMissedProblems(const std::string& file, const std::string& learner, std::vector<MissedProblem>& missed,
                              std::string& error, const std::function<void(const std::string&)>& warn,
                              const ReadOptions& options = {});

}  // namespace qw
