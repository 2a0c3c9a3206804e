// The closing screen, the last of every run.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next ShowClosingScreen(Program& p);

}  // namespace qw
