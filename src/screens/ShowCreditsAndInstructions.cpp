#include "control/Program.h"
#include "screens/Credits.h"

namespace qw {

// Placeholder until the credits and instructions are built.
Next ShowCreditsAndInstructions(Program& p) {
  return {p.adapter_code == 3 ? StepId::kDrawMenuFrame : StepId::kShowMainMenu};
}

}  // namespace qw
