// The title screen: the text title box (every flavour but EGA/VGA) or the
// graphics intro (EGA/VGA), held for a while before the credits. The chain
// runs ShowTitleScreen once per run, after the display set-up; the drawing
// steps are separate so that tests can look at each form.
#pragma once

#include "control/Steps.h"

namespace qw {

class Program;

Next ShowTitleScreen(Program& p);

// The double-line box of rows 8 to 11 with the title and the notice line,
// drawn over whatever the screen holds (it does not clear).
void DrawTitleBox(Program& p);

// The EGA/VGA intro on a cleared graphics page: nested banded rectangles, a
// drop shadow, the coloured banner, the spaced title and the notice line.
// Leaves the foreground colour at 15.
void DrawGraphicsIntro(Program& p);

}  // namespace qw
