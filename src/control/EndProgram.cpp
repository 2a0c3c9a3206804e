#include "control/EndProgram.h"

#include <string>
#include <utility>

#include "control/Program.h"
#include "platform/Numbers.h"

namespace qw {

bool RestoreStartupDisplay(Program& program) {
  if (program.screen.mode() == DisplayMode::kText) return false;
  program.screen.SetDisplayMode(DisplayMode::kText);
  return true;
}

namespace {

void RecordRunEnd(Program& program, ExitStatus status, const RunEnding& ending) {
  RecordSink* record = program.record();
  if (record == nullptr) return;
  RunSummary summary;
  summary.adapter_code = program.adapter_code;
  summary.seed_seconds = program.seed_seconds;
  for (int operation = 1; operation <= 4; ++operation) {
    for (int column = 1; column <= 4; ++column) {
      summary.scores[static_cast<std::size_t>(operation - 1)][static_cast<std::size_t>(column - 1)] =
          program.score_table.at(operation, column);
    }
  }
  summary.ending = ending;
  summary.status = status;
  record->RunEnded(summary);
}

}  // namespace

RunResult EndProgram(Program& program, ExitStatus status, const RunEnding& ending) {
  program.files.CloseAll();
  RestoreStartupDisplay(program);
  // Before the presenter gives the terminal back: the run line is written
  // however the run ends, a signal included.
  RecordRunEnd(program, status, ending);
  program.presenter().Finish(program.screen);
  return {status, {}};
}

RunEnding QuitEnding(ExitStatus status) {
  if (status == ExitStatus::kOk) return {RunEnd::kWindowClosed, {}};
  if (status == ExitStatus::kKeysRanOut) return {RunEnd::kKeysRanOut, {}};
  if (StatusNumber(status) > 128) return {RunEnd::kSignal, {}};
  return {RunEnd::kQuit, {}};
}

namespace {

// The final reports print with the screen model directly: the break key is
// not looked for any more.
RunResult HitAnyKey(Program& program, ExitStatus status, const RunEnding& ending) {
  program.screen.PrintText("Hit any key to return to system", Ending::kNone);
  program.WaitForAnyKey();
  // A signal that ends the run while the report waits (SIGTERM, SIGHUP)
  // gives its own status, as it does anywhere else.
  Interrupt pending = program.presenter().PendingInterrupt();
  if (pending.kind == Interrupt::Kind::kQuit && StatusNumber(pending.status) > 128) {
    RunResult result = EndProgram(program, pending.status, QuitEnding(pending.status));
    result.message = std::move(pending.message);
    return result;
  }
  return EndProgram(program, status, ending);
}

}  // namespace

RunResult ReportBreak(Program& program) {
  program.presenter().ClearBreak();
  program.screen.PrintText("*Break*", Ending::kLine);
  return HitAnyKey(program, ExitStatus::kBreak, {RunEnd::kBreak, {}});
}

RunResult ReportErrorInTrap(Program& program, const ProgramError& error) {
  program.files.CloseAll();
  const std::string report = "Error" + NumberText(static_cast<float>(static_cast<int>(error.code))) +
                             " in the error trap, at" +
                             NumberText(static_cast<float>(static_cast<int>(error.location)));
  program.screen.PrintText(report, Ending::kLine);
  return HitAnyKey(program, ExitStatus::kErrorInTrap, {RunEnd::kErrorInTrap, error});
}

}  // namespace qw
