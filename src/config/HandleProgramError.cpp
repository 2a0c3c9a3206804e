#include "config/ConfigFile.h"
#include "config/Configuration.h"
#include "control/EndProgram.h"

namespace qw {
namespace {

// The code and location at the cursor, in the current colours: the code with
// the zone ending, the location ending the line.
void PrintReport(Program& p, const ProgramError& error) {
  p.PrintNumber(error.code, Ending::kZone);
  p.PrintNumber(static_cast<int>(error.location), Ending::kLine);
}

// Writes AdapterCode as the file's one line, or after its old content. A
// failure here is an error inside the trap: the chain reports it and ends.
void WriteRecoveryLine(Program& p, Location where, bool append) {
  FileStep(p, where, [&] {
    if (append) {
      p.files.OpenForAppend(kConfigNameForWriting);
    } else {
      p.files.OpenForOutput(kConfigNameForWriting);
    }
  });
  FileStep(p, where, [&] { p.files.WriteNumberLine(p.adapter_code); });
  FileStep(p, where, [&] { p.files.Close(); });
}

}  // namespace

Next HandleProgramError(Program& p, const ProgramError& error) {
  if (error.code == static_cast<int>(ErrorCode::kFileNotFound)) {
    p.adapter_code = 0;
    p.files.CloseAll();
    WriteRecoveryLine(p, Location::kHandleProgramErrorCreate, false);
    // Reading again must find what was just made; if the directory does not
    // show it, the recovery would run for ever.
    const bool found = FileStep(p, Location::kHandleProgramErrorCreate,
                                [&] { return p.files.FindName(kConfigNameForReading).has_value(); });
    if (!found) Raise(ErrorCode::kFileNotFound, Location::kHandleProgramErrorCreate);
    return {StepId::kReadConfiguration};
  }
  if (error.code == static_cast<int>(ErrorCode::kInputPastEnd)) {
    p.files.CloseAll();
    p.adapter_code = 0;
    WriteRecoveryLine(p, Location::kHandleProgramErrorAppend, true);
    return {StepId::kAskForAdapter};
  }

  PrintReport(p, error);
  // Going back to the start-up text mode clears the graphics page, and with
  // it the report; it is printed once more where it can be read.
  if (RestoreStartupDisplay(p)) PrintReport(p, error);
  return {StepId::kEndProgram};
}

}  // namespace qw
