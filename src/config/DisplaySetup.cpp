
#include "config/DisplaySetup.h"
#include "config/Configuration.h"
#include "control/AdapterCodes.h"
#include "control/Program.h"
#include "platform/Colors.h"
#include "platform/Numbers.h"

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

// One key, not echoed. SetUpDisplay turns away every value but 1, 2 and 3 and
// comes back here for the next key.
Next WaitForAdapterKey(Program& p) {
  p.adapter_code = ToSingle(TextValue(p.WaitKey().text()));
  return {StepId::kSetUpDisplay};
}

Next SetUpDisplay(Program& p) {
  // The mode is set before the file is written: a display that cannot be
  // switched ends the run before the choice is stored, so the next run asks
  // again.
  p.location = Location::kSetUpDisplayMode;
  if (p.adapter_code == kMonochrome) {
    p.SetDisplayMode(DisplayMode::kText);
    p.SetWidth(80);
  } else if (p.adapter_code == kCga) {
    p.SetDisplayMode(DisplayMode::kText);
    p.SetWidth(80);
    p.SetColor(colors::kBlue, colors::kGreen);
  } else if (p.adapter_code == kEgaVga) {
    p.SetDisplayMode(DisplayMode::kGraphics);
    p.SetWidth(80);
    p.SetColor(colors::kBrightWhite, colors::kBlue);
  } else {
    // A key that names no adapter: the next one, with nothing shown.
    return {StepId::kWaitForAdapterKey};
  }
  p.location = Location::kSetUpDisplay;

  if (p.save_config_pending == 1) WriteConfiguration(p);
  p.score_table.Clear();
  p.ClearScreen();
  return {StepId::kShowTitleScreen};
}

}  // namespace qw
