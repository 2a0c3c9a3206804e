#include "config/DisplaySetup.h"
#include "control/Program.h"

namespace qw {

// Placeholders until the adapter prompt is built.
Next AskForAdapter(Program&) { return {StepId::kWaitForAdapterKey}; }
Next WaitForAdapterKey(Program&) { return {StepId::kSetUpDisplay}; }

Next SetUpDisplay(Program& p) {
  p.SetDisplayMode(DisplayMode::kText);
  p.SetWidth(80);
  p.score_table.Clear();
  p.ClearScreen();
  return {StepId::kShowTitleScreen};
}

}  // namespace qw
