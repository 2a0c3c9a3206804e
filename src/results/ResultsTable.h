// The results table, and the wait for Enter that other screens share.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next ShowResultsTable(Program& p);

// Polls keys until Enter arrives, dropping every other key without echo.
void WaitForEnter(Program& p);

}  // namespace qw
