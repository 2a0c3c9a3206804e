// The configuration file: reading it at start-up, writing the choice, and
// the error trap that mends a missing or empty file.

#include "config/Configuration.h"
#include "config/ConfigFile.h"
#include "control/AdapterCodes.h"
#include "control/EndProgram.h"
#include "control/Program.h"
#include "platform/Numbers.h"

namespace qw {

Next ReadConfiguration(Program& p) {
  p.Service(Location::kReadConfigurationOpen, [&] { p.files.OpenForInput(kConfigNameForReading); });

  // No data at all: the run goes on in the display found at start-up, and the
  // file is left as it is.
  if (p.Service(Location::kReadConfigurationEndTest, [&] { return p.files.AtEnd(); })) {
    p.Service(Location::kReadConfigurationClose, [&] { p.files.Close(); });
    return {StepId::kShowTitleScreen};
  }

  // Data that ends while blanks are skipped raises input past end, which the
  // trap mends by appending a line.
  p.adapter_code = ToSingle(p.Service(Location::kReadConfigurationRead, [&] { return p.files.ReadNumberItem(); }));
  p.Service(Location::kReadConfigurationClose, [&] { p.files.Close(); });

  p.adapter_code = static_cast<float>(Floor(p.adapter_code));
  if (p.adapter_code >= kMonochrome && p.adapter_code <= kEgaVga) return {StepId::kSetUpDisplay};
  return {StepId::kAskForAdapter};
}

// The old file is replaced only when the new line is complete on the disk
// (see FileServices), so a failure here leaves the last choice in place.
void WriteConfiguration(Program& p) {
  p.Service(Location::kWriteConfigurationOpen, [&] { p.files.OpenForOutput(kConfigNameForWriting); });
  p.Service(Location::kWriteConfigurationWrite, [&] { p.files.WriteNumberLine(p.adapter_code); });
  p.Service(Location::kWriteConfigurationClose, [&] { p.files.Close(); });
}

namespace {

// The code and location at the cursor, in the current colours: the code with
// the zone ending, the location ending the line.
void PrintReport(Program& p, const ProgramError& error) {
  p.PrintNumber(static_cast<int>(error.code), Ending::kZone);
  p.PrintNumber(static_cast<int>(error.location), Ending::kLine);
}

// Writes AdapterCode as the file's one line, or after its old content. A
// failure here is an error inside the trap: the chain reports it and ends.
void WriteRecoveryLine(Program& p, Location where, bool append) {
  p.Service(where, [&] {
    if (append) {
      p.files.OpenForAppend(kConfigNameForWriting);
    } else {
      p.files.OpenForOutput(kConfigNameForWriting);
    }
  });
  p.Service(where, [&] { p.files.WriteNumberLine(p.adapter_code); });
  p.Service(where, [&] { p.files.Close(); });
}

}  // namespace

Next HandleProgramError(Program& p, const ProgramError& error) {
  if (error.code == ErrorCode::kFileNotFound) {
    p.adapter_code = 0;
    p.files.CloseAll();
    WriteRecoveryLine(p, Location::kHandleProgramErrorCreate, false);
    // Reading again must find what was just made; if the directory does not
    // show it, the recovery would run for ever.
    const bool found = p.Service(Location::kHandleProgramErrorCreate,
                                 [&] { return p.files.FindName(kConfigNameForReading).has_value(); });
    if (!found) Raise(ErrorCode::kFileNotFound, Location::kHandleProgramErrorCreate);
    return {StepId::kReadConfiguration};
  }
  if (error.code == ErrorCode::kInputPastEnd) {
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
