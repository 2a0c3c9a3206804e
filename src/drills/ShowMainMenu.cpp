#include "control/Program.h"
#include "drills/MainMenu.h"

namespace qw {

// Placeholder menu until the drills are built: only End Program.
Next ShowMainMenu(Program& p) {
  p.ClearScreen();
  p.Locate(14, 30);
  p.PrintText("(5) End Program");
  for (;;) {
    if (p.PollKey() == "5") return {StepId::kShowResultsTable};
  }
}

Next DrawMenuFrame(Program& p) { return ShowMainMenu(p); }

}  // namespace qw
