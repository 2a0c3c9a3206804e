// The closing screen, the last of every run: the thank-you line, the title
// and the notice line in a frame (box characters in the text flavours, two
// rectangles with a brown band on the graphics page), held by three pauses.
// It reads no key and hands on to the end of the program. Run by the chain
// after the results table.
#pragma once

#include "control/Steps.h"

namespace qw {

class Program;

Next ShowClosingScreen(Program& p);

}  // namespace qw
