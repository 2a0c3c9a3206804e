#include "config/Configuration.h"
#include "control/EndProgram.h"
#include "control/Program.h"

namespace qw {

Next HandleProgramError(Program& p, const ProgramError& error) {
  // Any other error: its code and location at the cursor, then the end.
  p.screen.PrintNumber(error.code, Ending::kZone);
  p.screen.PrintNumber(static_cast<int>(error.location), Ending::kLine);
  return {StepId::kEndProgram};
}

}  // namespace qw
