// The configuration file QWIZARD.CFG, which remembers the display adapter
// from one run to the next, and the program-wide error trap that recovers it.
#pragma once

#include "control/Chain.h"
#include "control/Errors.h"

namespace qw {

class Program;

// Reads the adapter from the file; hands on to SetUpDisplay, AskForAdapter or
// (an empty file) ShowTitleScreen.
Next ReadConfiguration(Program& p);

// Writes AdapterCode to the file as one line.
void WriteConfiguration(Program& p);

// The trap of every error of the run: gives the step to continue at.
Next HandleProgramError(Program& p, const ProgramError& error);

}  // namespace qw
