#include "config/DisplaySetup.h"
#include "control/Program.h"

namespace qw {

// Drawn in the display found at start-up: the set-up has not run yet.
Next AskForAdapter(Program& p) {
  p.ClearScreen();
  p.Locate(3, 25);
  p.PrintText("Choose the type of adapter you are using");
  p.Locate(5, 20);
  p.PrintText("1.)  Monochrome");
  p.Locate(6, 20);
  p.PrintText("2.)  CGA");
  p.Locate(7, 20);
  p.PrintText("3.)  EGA/VGA");
  // The choice is new in this run: SetUpDisplay stores it.
  p.save_config_pending = 1;
  p.Locate(10, 15);
  p.PrintText("Please type the number coresponding to your setup.");
  return {StepId::kWaitForAdapterKey};
}

}  // namespace qw
