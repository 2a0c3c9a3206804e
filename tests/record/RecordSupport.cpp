/*
 * Runs the program from a script of keys while it writes a learning record to a temporary
 * directory, then reads back what was written and shown. The presenter passes calls to a headless
 * one and can cut the script short with a quit. The readers turn the record into JSON objects and
 * a results screen into numbers, and report a bad record line as a test failure.
 */
#include "record/RecordSupport.h"

#include <fstream>
#include <sstream>

#include "presenters/headless/Snapshot.h"
#include "record/RecordFile.h"
#include "support/Files.h"

namespace qw::test {

namespace {

HeadlessPresenter::Options ScriptOf(std::string_view script, std::vector<std::string>& seen) {
  HeadlessPresenter::Options options;
  options.keys = Keys(script);
  options.sleep = false;
  // The observer holds a reference to the caller's vector, which must outlive the presenter built
  // from these options and stay in place.
  options.observer = [&seen](const Screen& screen) { seen.push_back(ScreenText(screen)); };
  return options;
}

}  // namespace

QuittingPresenter::QuittingPresenter(std::string_view script) : keys_(ScriptOf(script, seen)) {}

std::optional<Key> QuittingPresenter::TakeKey(Screen& screen) {
  // With quit_after at 3, three keys are handed out and the fourth call gives none; 0 withholds
  // even the first. PendingInterrupt makes the same test, so the quit is reported from the moment
  // keys stop.
  if (quit_after && taken_ >= *quit_after) return std::nullopt;
  auto key = keys_.TakeKey(screen);
  if (key) ++taken_;
  return key;
}

Interrupt QuittingPresenter::PendingInterrupt() {
  if (quit_after && taken_ >= *quit_after) return {Interrupt::Kind::kQuit, quit_status, {}};
  return keys_.PendingInterrupt();
}

void QuittingPresenter::Finish(Screen& screen) {
  // The hook runs before the inner presenter finishes, so it sees the state at the moment Finish
  // is called.
  if (on_finish) on_finish();
  keys_.Finish(screen);
}

RecordedProgram::RecordedProgram(std::string_view script, std::vector<int> tables) : presenter(script) {
  std::string error;
  auto file = RecordFile::Open(record_path().string(), error);
  EXPECT_TRUE(file) << error;
  writer = std::make_unique<RecordWriter>(std::move(file), "ann", NewRunId(), record_clock);
  ProgramOptions options;
  options.directory = dir.path();
  // The program gets a plain pointer while this object keeps ownership. The writer is declared
  // before the program, so it is destroyed after it.
  options.record = writer.get();
  options.tables = std::move(tables);
  program = std::make_unique<Program>(presenter, clock, options);
}

RunResult RecordedProgram::Run(Next first) { return RunChain(*program, first); }

std::vector<Json> RecordedProgram::Lines() const { return ReadRecord(record_path()); }

std::vector<Json> RecordedProgram::LinesOf(const std::string& type) const {
  std::vector<Json> of;
  for (const Json& line : Lines()) {
    if (line.value("type", "") == type) of.push_back(line);
  }
  return of;
}

std::vector<Json> ReadRecord(const std::filesystem::path& path, bool* torn_last) {
  const std::string text = TryReadWholeFile(path).value_or("");
  std::vector<std::string> raw;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Text after the last newline is kept as a line, since it may be torn: "a\nb" gives a and b,
    // while "a\n" gives only a.
    raw.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (torn_last) *torn_last = false;
  std::vector<Json> lines;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The false turns off exceptions, so bad text comes back as a discarded value and the loop can
    // go on to later lines.
    Json line = Json::parse(raw[i], nullptr, false);
    if (line.is_discarded() || !line.is_object()) {
      // Only a caller that passed torn_last is excused a bad last line; without it, that line
      // fails the test too.
      if (torn_last && i + 1 == raw.size()) {
        *torn_last = true;
        continue;
      }
      ADD_FAILURE() << path << " line " << i + 1 << " does not parse: " << raw[i];
      continue;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::vector<long>> ResultsCounts(const std::string& snapshot) {
  std::vector<std::vector<long>> counts;
  std::istringstream rows(snapshot);
  std::string row;
  for (int r = 1; std::getline(rows, row); ++r) {
    if (r != 10 && r != 12 && r != 14 && r != 16) continue;
    // The counts stand after the double rule, between single bars.
    const std::string bar = "\u2502";
    std::size_t at = row.find("\u2551");
    std::vector<long> cells;
    // A row without its rule or one of its four bars discards the rows already read, while a
    // snapshot that ends early just gives fewer rows.
    if (at == std::string::npos) return {};
    at += std::string("\u2551").size();
    for (int column = 0; column < 4; ++column) {
      const std::size_t end = row.find(bar, at);
      if (end == std::string::npos) return {};
      const std::string cell = row.substr(at, end - at);
      // Blank cells are handled first because stol throws when it finds no digits. Cells of "  3",
      // "   ", " 1" and " 0" give 3, 0, 1, 0.
      cells.push_back(cell.find_first_not_of(' ') == std::string::npos ? 0 : std::stol(cell));
      at = end + bar.size();
    }
    counts.push_back(cells);
  }
  return counts;
}

}  // namespace qw::test
