// A platform header that reaches up to the program in the angled form: the
// layer check must refuse it as it refuses the quoted one.
#pragma once

#include <control/Program.h>
#include <vector>
