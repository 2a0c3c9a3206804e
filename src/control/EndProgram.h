// The ends of a run: the orderly end, and the reports of the break key and of
// an error inside the error trap.
#pragma once

#include "control/Errors.h"
#include "control/RecordSink.h"
#include "control/RunResult.h"

namespace qw {

class Program;

// If the display mode differs from the one found at start-up (text mode, 80
// columns), restores it, which clears the screen. Returns whether it did.
bool RestoreStartupDisplay(Program& program);

// Closes every open file, restores the start-up display mode, writes the
// record's run line (how the run ended: `ending`), hands the screen back to
// the presenter and gives the exit status.
RunResult EndProgram(Program& program, ExitStatus status = ExitStatus::kOk, const RunEnding& ending = {});

// How a run ended that the presenter asked to end with `status`.
RunEnding QuitEnding(ExitStatus status);

// "*Break*", "Hit any key to return to system", a key, the end.
RunResult ReportBreak(Program& program);

// An error raised while the error trap itself ran: a report, "Hit any key to
// return to system", a key, the end.
RunResult ReportErrorInTrap(Program& program, const ProgramError& error);

}  // namespace qw
