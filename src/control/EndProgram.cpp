#include "control/EndProgram.h"

#include <string>

#include "control/Program.h"
#include "platform/Numbers.h"

namespace qw {

bool RestoreStartupDisplay(Program& program) {
  if (program.screen.mode() == DisplayMode::kText) return false;
  program.screen.SetDisplayMode(DisplayMode::kText);
  return true;
}

RunResult EndProgram(Program& program, ExitStatus status) {
  program.files.CloseAll();
  RestoreStartupDisplay(program);
  program.presenter().Finish(program.screen);
  return {status, {}};
}

namespace {

// The final reports print with the screen model directly: the break key is
// not looked for any more.
RunResult HitAnyKey(Program& program, ExitStatus status) {
  program.screen.PrintText("Hit any key to return to system", Ending::kNone);
  program.WaitForAnyKey();
  return EndProgram(program, status);
}

}  // namespace

RunResult ReportBreak(Program& program) {
  program.presenter().ClearBreak();
  program.screen.PrintText("*Break*", Ending::kLine);
  return HitAnyKey(program, ExitStatus::kBreak);
}

RunResult ReportErrorInTrap(Program& program, const ProgramError& error) {
  program.files.CloseAll();
  const std::string report = "Error" + NumberText(static_cast<float>(static_cast<int>(error.code))) +
                             " in the error trap, at" +
                             NumberText(static_cast<float>(static_cast<int>(error.location)));
  program.screen.PrintText(report, Ending::kLine);
  return HitAnyKey(program, ExitStatus::kErrorInTrap);
}

}  // namespace qw
