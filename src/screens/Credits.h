// The credits screen and the offer of instructions.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next ShowCreditsAndInstructions(Program& p);

}  // namespace qw
