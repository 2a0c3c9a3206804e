// The one set of error codes: the services of the emulated machine (screen,
// files) raise them as a ServiceError, and the program gives each the
// location of the step that was running (a ProgramError) before the error
// trap sees it.
#pragma once

namespace qw {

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

// A service that cannot be carried out.
struct ServiceError {
  ErrorCode code;
};

}  // namespace qw
