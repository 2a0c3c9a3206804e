// What the configuration steps share: the two spellings the file is opened
// by, and the wrapper that runs a file service as a step of the program.
// Used by ReadConfiguration, WriteConfiguration and HandleProgramError only.
#pragma once

#include <utility>

#include "control/Errors.h"
#include "control/Program.h"
#include "platform/FileServices.h"

namespace qw {

// Reading opens the file by the first name, writing and the recovery by the
// second; the file services match names without regard to case, so both
// reach the one file, and a new file gets the second.
inline constexpr const char* kConfigNameForReading = "QWIZARD.CFG";
inline constexpr const char* kConfigNameForWriting = "qwizard.cfg";

static_assert(kFileNotFoundCode == static_cast<int>(ErrorCode::kFileNotFound));
static_assert(kDeviceIoErrorCode == static_cast<int>(ErrorCode::kDeviceIoError));
static_assert(kDiskFullCode == static_cast<int>(ErrorCode::kDiskFull));
static_assert(kInputPastEndCode == static_cast<int>(ErrorCode::kInputPastEnd));
static_assert(kPermissionDeniedCode == static_cast<int>(ErrorCode::kPermissionDenied));
static_assert(kPathFileAccessErrorCode == static_cast<int>(ErrorCode::kPathFileAccessError));
static_assert(kPathNotFoundCode == static_cast<int>(ErrorCode::kPathNotFound));

// Runs one file service as a service of the program: the break key first,
// then the call, whose failure becomes an error of the step `where`.
template <typename F>
auto FileStep(Program& p, Location where, F&& f) -> decltype(f()) {
  p.CheckBreak();
  try {
    return std::forward<F>(f)();
  } catch (const FileError& e) {
    throw ProgramError{e.code, where};
  }
}

}  // namespace qw
