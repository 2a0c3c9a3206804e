#include "control/Program.h"
#include "screens/NoticeLine.h"
#include "screens/TitleScreen.h"

namespace qw {

// Placeholder title until the title box and the intro are built.
Next ShowTitleScreen(Program& p) {
  p.Locate(9, 26);
  p.PrintText(">>> Q U I Z   W I Z A R D <<<");
  p.Locate(10, 26);
  p.PrintText(kNoticeLine);
  p.Pause(3500);
  p.Pause(3500);
  return {StepId::kShowCreditsAndInstructions};
}

}  // namespace qw
