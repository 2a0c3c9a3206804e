// A platform header that reaches up to the program: the layer check must refuse it.
#pragma once

#include "control/Program.h"
