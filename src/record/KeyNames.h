// The names the learning record gives the keys a learner typed: a character
// key is itself (in UTF-8), the named keys are named as in key scripts
// ("Enter", "Backspace", "Left", "F1"), so a record can be read by a person
// and played back.
#pragma once

#include <string>

#include "platform/Keys.h"

namespace qw {

std::string KeyName(Key key);

// Text from the program (code page 437) in UTF-8.
std::string Cp437ToUtf8(const std::string& text);

}  // namespace qw
