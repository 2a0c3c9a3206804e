#include "control/Program.h"
#include "drills/ProblemSet.h"

namespace qw {

Next AskPracticeAgain(Program& p) {
  // Asked where the cursor stands, below the last feedback.
  const std::string answer = p.InputText("DO YOU WANT TO PRACTICE AGAIN");
  // Case as typed, whole text: "yes" does not count. The menu comes back on
  // a cleared screen, without the EGA/VGA frame.
  if (answer == "Y" || answer == "y") return {StepId::kShowMainMenu};
  return {StepId::kShowResultsTable};
}

}  // namespace qw
