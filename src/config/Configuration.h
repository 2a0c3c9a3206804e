// The configuration file QWIZARD.CFG, which remembers the display adapter
// from one run to the next, and the program-wide error trap that recovers it.
// ReadConfiguration is the first step after start-up; WriteConfiguration is
// called by SetUpDisplay; the chain hands every ProgramError to
// HandleProgramError.
#pragma once

#include "control/Errors.h"
#include "control/Steps.h"

namespace qw {

class Program;

// Reads the adapter from the file; hands on to SetUpDisplay, AskForAdapter or
// (an empty file) ShowTitleScreen.
Next ReadConfiguration(Program& p);

// Writes AdapterCode to the file as its one line.
void WriteConfiguration(Program& p);

// The trap of every error of the run: a missing file is created holding 0 and
// read again; data that ends too early gets a line holding 0 and the adapter
// prompt; any other error is reported at the cursor and ends the run. An
// error raised in here is not caught again.
Next HandleProgramError(Program& p, const ProgramError& error);

}  // namespace qw
