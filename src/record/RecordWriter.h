// The learning record's writer: turns the events of a run (RecordSink) into
// JSON lines, one a try, one a finished set and one at the end of the run,
// in the format of doc/RECORD.md, and appends each to the record file as it
// happens, to a file (RecordFile) or, in the web page, to the browser's
// storage. main makes one when --record is given (the page: always) and
// hands it to the Program.
//
// Nothing here throws into the drill: a line that cannot be made or written
// is counted, and the file tells it at the end (Failure).
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/RecordSink.h"
#include "record/RecordClock.h"
#include "record/RecordLines.h"

namespace qw {

// A new run id: 32 hexadecimal digits from the system's entropy source.
std::string NewRunId();

class RecordWriter final : public RecordSink {
 public:
  RecordWriter(std::unique_ptr<RecordLines> file, std::string learner, std::string run_id, RecordClock& clock);

  void SetStarted(int operation, double count) override;
  void ProblemShown(const ShownProblem& problem) override;
  void RowTyped(const TypedRow& row) override;
  void DivisionTyped(const std::string& line) override;
  void TryJudged(float answer, bool correct) override;
  void SetDone() override;
  void RunEnded(const RunSummary& summary) override;

  // What could not be written, once, for stderr at the end of the run.
  std::optional<std::string> Failure() const;

  const std::string& run_id() const { return run_id_; }

 private:
  // Makes a line with `make` and appends it; a line that cannot be made
  // is counted as lost.
  template <typename Make>
  void Write(Make&& make);

  std::unique_ptr<RecordLines> file_;
  std::string learner_;
  std::string run_id_;
  RecordClock& clock_;

  // The set being asked.
  int set_number_ = 0;
  int set_operation_ = 0;
  double set_count_ = 0;
  std::array<int, 4> set_outcomes_{};  // first, second, third, wrong

  // The try being answered.
  ShownProblem problem_;
  std::chrono::steady_clock::time_point shown_at_;
  std::vector<TypedRow> rows_;
  std::optional<std::string> division_text_;

  bool run_ended_ = false;
  int lines_unmade_ = 0;  // lines that could not be made (out of memory)
};

}  // namespace qw
