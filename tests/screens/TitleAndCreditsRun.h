// Test support for the title and credits screens: the display as the set-up
// leaves it for each flavour. Runs are RecordedRun (support/PauseRecorder.h).
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "control/AdapterCodes.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "support/Harness.h"
#include "support/PauseRecorder.h"

namespace qw::test {

// The display as the set-up leaves it for each flavour.
inline void SetUpCga(Program& p) {
  p.adapter_code = kCga;
  p.screen.SetColor(1, 2);
  p.screen.ClearScreen();
}

inline void SetUpEgaVga(Program& p) {
  p.adapter_code = kEgaVga;
  p.screen.SetDisplayMode(DisplayMode::kGraphics);
  p.screen.SetColor(15, 1);
  p.screen.ClearScreen();
}

// 2 and 3 as above; any other code leaves the display as it was found.
inline void SetUpFlavour(Program& p, int adapter) {
  if (adapter == 2) SetUpCga(p);
  if (adapter == 3) SetUpEgaVga(p);
  p.adapter_code = static_cast<float>(adapter);
}

}  // namespace qw::test
