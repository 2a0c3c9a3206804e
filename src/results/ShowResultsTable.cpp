#include "control/Program.h"
#include "platform/Keys.h"
#include "results/ResultsTable.h"

namespace qw {

void WaitForEnter(Program& p) {
  while (!IsEnter(p.PollKey())) {
  }
}

// Placeholder until the results table is built.
Next ShowResultsTable(Program& p) {
  p.ClearScreen();
  p.Locate(3, 36);
  p.PrintText("RESULTS");
  p.Locate(18, 10);
  p.PrintText("Press the <Enter/Return> key....");
  WaitForEnter(p);
  return {StepId::kShowClosingScreen};
}

}  // namespace qw
