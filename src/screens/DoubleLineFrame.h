// The double-line text frame that the title box, the CGA credits frame and
// the closing screen's text frame share: each row placed with Locate at the
// left column; the side rows reach their right-hand 186 with TabTo, whose
// blanks clear the inside of the frame.
#pragma once

#include "platform/CodePage437.h"

namespace qw {

class Program;

void DrawDoubleLineFrame(Program& p, int top_row, int bottom_row, int left_col, int right_col);

}  // namespace qw
