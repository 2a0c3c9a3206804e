// The errors of the program: every failing step raises a ProgramError with a
// code and the location of the step, and the chain hands it to the one trap,
// HandleProgramError. The break key is not an error: it has its own report.
#pragma once

#include <string>

#include "control/Locations.h"
#include "platform/Errors.h"
#include "platform/ExitStatus.h"

namespace qw {

struct ProgramError {
  ErrorCode code;
  Location location;
};

[[noreturn]] inline void Raise(ErrorCode code, Location location) { throw ProgramError{code, location}; }

// Thrown when the break key has been pressed: ends the run past the trap.
struct BreakSignal {};

// Thrown when the presenter asks the run to end now (a closed window, a key
// script that ran out, SIGTERM): ends the run in order with `status`.
struct QuitSignal {
  ExitStatus status;
  std::string message;
};

}  // namespace qw
