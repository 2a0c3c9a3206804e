// The credits screen and the offer of instructions, shown once per run after
// the title (the chain runs ShowCreditsAndInstructions); it hands on to the
// first main menu.
#pragma once

#include "control/Steps.h"

namespace qw {

class Program;

Next ShowCreditsAndInstructions(Program& p);

// Clears the screen and draws the frame of the flavour behind the credits:
// none (Monochrome), the double-line text frame (CGA), or the graphics frame
// with its brown band and dark grey around it (EGA/VGA).
void DrawCreditsFrame(Program& p);

}  // namespace qw
