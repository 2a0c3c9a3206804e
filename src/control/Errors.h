// The errors of the program: every failing step raises a ProgramError with a
// code and the location of the step, and the chain hands it to the one trap,
// HandleProgramError. The break key is not an error: it has its own report.
#pragma once

#include <string>

#include "control/Locations.h"

namespace qw {

// Error codes.
enum class ErrorCode : int {
  kIllegalFunctionCall = 5,  // a call that cannot be carried out (a display mode the display cannot show)
  kOutOfMemory = 7,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

struct ProgramError {
  int code;
  Location location;
};

[[noreturn]] inline void Raise(ErrorCode code, Location location) {
  throw ProgramError{static_cast<int>(code), location};
}

// Thrown when the break key has been pressed: ends the run past the trap.
struct BreakSignal {};

// Thrown when the presenter asks the run to end now (a closed window, a key
// script that ran out, SIGTERM): ends the run in order with `status`.
struct QuitSignal {
  int status;
  std::string message;
};

}  // namespace qw
