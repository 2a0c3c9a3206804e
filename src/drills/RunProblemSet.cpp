#include "control/Program.h"
#include "drills/ProblemSet.h"

namespace qw {

// Placeholders until the problem sets are built.
Next RunProblemSet(Program&, int) { return {StepId::kAskPracticeAgain}; }
Next AskPracticeAgain(Program&) { return {StepId::kShowResultsTable}; }

}  // namespace qw
