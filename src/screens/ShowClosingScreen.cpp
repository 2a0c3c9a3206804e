#include "control/Program.h"
#include "screens/ClosingScreen.h"

namespace qw {

// Placeholder until the closing screen is built.
Next ShowClosingScreen(Program& p) {
  p.ClearScreen();
  p.Locate(9, 10);
  p.PrintText("THANK YOU FOR USING ...........");
  p.Pause(1500);
  return {StepId::kEndProgram};
}

}  // namespace qw
