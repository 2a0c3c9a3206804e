// Fuzz target: the learning record's lines, on any bytes: each line parsed,
// summed up and rendered in every form, as `qwizard report` does; each line
// read whole, keys and all, written again as the record's writer would; and
// the bytes typed as the keys of a try's rows, whose line the writer makes
// and the reader takes back: every row keeps its first keys and counts the
// rest, and the line stays small however many keys there are.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/OperationCodes.h"
#include "control/RecordSink.h"
#include "record/KeyNames.h"
#include "record/RecordClock.h"
#include "record/RecordWriter.h"
#include "report/RecordReader.h"
#include "report/ReportFormats.h"
#include "report/Summary.h"
#include "support/MemoryLines.h"

namespace {

class FixedRecordClock final : public qw::RecordClock {
 public:
  std::chrono::system_clock::time_point WallNow() override {
    return std::chrono::system_clock::from_time_t(1797845400);
  }
  std::chrono::steady_clock::time_point MonotonicNow() override { return {}; }
};

// The bytes as the keys of a column answer's rows: a line end starts the
// next row (three at most, as a worksheet has), a NUL makes the byte after
// it an extended key's scan code, any other byte is the character of its
// code; every key lands in a column from 0 (nowhere) to 5.
std::vector<qw::TypedRow> RowsOf(std::string_view bytes) {
  std::vector<qw::TypedRow> rows(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == '\n' && rows.size() < 3) {
      rows.emplace_back().kind = qw::RowKind::kTotal;
      continue;
    }
    qw::Key key = qw::Key::Character(byte);
    if (byte == 0 && i + 1 < bytes.size()) key = qw::Key::Extended(static_cast<qw::Scan>(bytes[++i]));
    rows.back().AddKey({key, static_cast<int>(i % 6)});
  }
  return rows;
}

// The try line of `rows`, written and read back: it must be whole, small,
// and give back each row's keys kept and the count of the rest.
void CheckTryLine(std::string_view bytes) {
  const std::vector<qw::TypedRow> rows = RowsOf(bytes);
  std::vector<std::string> written;
  FixedRecordClock clock;
  qw::RecordWriter writer(std::make_unique<qw::test::MemoryLines>(written), "learner",
                          "0123456789abcdef0123456789abcdef", clock);
  writer.SetStarted(qw::kAddition, 1);
  writer.ProblemShown({qw::kAddition, 1, 1, 47, 38, 85});
  for (const qw::TypedRow& row : rows) writer.RowTyped(row);
  writer.TryJudged(0, false);
  if (written.size() != 1 || written[0].size() > 64 * 1024) std::abort();
  qw::RecordLine line;
  std::string why;
  if (!qw::ParseRecordLine(written[0], line, why, qw::RowKeys::kKept) || line.rows.size() != rows.size()) std::abort();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const qw::TypedRow& typed = rows[r];
    const qw::RecordRow& read = line.rows[r];
    if (typed.keys.size() > qw::kRowKeysKept || read.keys.size() != typed.keys.size() ||
        read.more_keys != static_cast<double>(typed.keys_left_out))
      std::abort();
    for (std::size_t k = 0; k < read.keys.size(); ++k) {
      if (read.keys[k].name != qw::KeyName(typed.keys[k].key) || read.keys[k].column != typed.keys[k].column)
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckTryLine(bytes);
  qw::SummaryBuilder builder;
  qw::RecordLine line;
  qw::RecordLine whole;
  std::string why;
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view one = bytes.substr(start, end - start);
    if (qw::ParseRecordLine(one, line, why))
      builder.Add(line);
    else if (why.empty())
      std::abort();  // every skipped line says why
    if (qw::ParseRecordLine(one, whole, why, qw::RowKeys::kKept) && qw::FormatRecordLine(whole).empty()) std::abort();
    start = end + 1;
  }
  builder.EndFile();
  const qw::Summary summary = builder.Finish();
  const std::string text = qw::RenderText(summary);
  if (text.find('\x1b') != std::string::npos) std::abort();  // nothing from a record reaches a terminal raw
  const std::string page = qw::RenderHtml(summary);
  if (page.find("<script") != std::string::npos) std::abort();
  qw::RenderCsv(summary);
  qw::RenderCsvFacts(summary);
  qw::RenderCsvDates(summary);
  return 0;
}
