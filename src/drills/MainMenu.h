// The main menu: five choices, one key.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next ShowMainMenu(Program& p);
Next DrawMenuFrame(Program& p);

}  // namespace qw
