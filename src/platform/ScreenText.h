// The 25 rows of the screen as UTF-8 text, 80 characters each, what a
// headless snapshot's .txt holds (on the graphics page, the characters
// printed there). Used by the headless and web presenters and the tests.
#pragma once

#include <string>

#include "platform/Screen.h"

namespace qw {

std::string ScreenText(const Screen& screen);

}  // namespace qw
