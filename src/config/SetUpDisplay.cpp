#include "config/Configuration.h"
#include "config/DisplaySetup.h"
#include "control/Program.h"
#include "platform/Colors.h"

namespace qw {

Next SetUpDisplay(Program& p) {
  // The mode is set before the file is written: a display that cannot be
  // switched ends the run before the choice is stored, so the next run asks
  // again.
  p.location = Location::kSetUpDisplayMode;
  if (p.adapter_code == 1) {
    p.SetDisplayMode(DisplayMode::kText);
    p.SetWidth(80);
  } else if (p.adapter_code == 2) {
    p.SetDisplayMode(DisplayMode::kText);
    p.SetWidth(80);
    p.SetColor(colors::kBlue, colors::kGreen);
  } else if (p.adapter_code == 3) {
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
