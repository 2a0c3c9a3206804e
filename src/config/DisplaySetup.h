// The adapter prompt and the display set-up of each flavour.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next AskForAdapter(Program& p);
Next WaitForAdapterKey(Program& p);
Next SetUpDisplay(Program& p);

}  // namespace qw
