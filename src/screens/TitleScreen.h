// The title screen: the text title box or the graphics intro, and its hold.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next ShowTitleScreen(Program& p);

}  // namespace qw
