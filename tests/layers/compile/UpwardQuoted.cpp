// Built against the platform's floor only: the Program is a floor above it,
// so the compiler must not find its header.
#include "control/Program.h"
