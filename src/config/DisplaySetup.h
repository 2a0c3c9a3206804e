// The adapter prompt and the display set-up of each flavour: Monochrome (text
// mode), CGA (text mode, blue on green) and EGA/VGA (the graphics page,
// bright white on blue). Steps of the chain: ReadConfiguration hands on to
// AskForAdapter or SetUpDisplay, the trap to AskForAdapter after mending the
// file, and SetUpDisplay to the title.
#pragma once

#include "control/Steps.h"

namespace qw {

class Program;

// Draws the prompt on a cleared screen in the display found at start-up and
// marks the choice as one to be stored.
Next AskForAdapter(Program& p);

// Takes one key, not echoed, as AdapterCode.
Next WaitForAdapterKey(Program& p);

// Sets up the flavour of AdapterCode, stores a choice made in this run,
// zeroes ScoreTable and clears the screen; for a value that names no adapter
// it goes back to WaitForAdapterKey with nothing shown.
Next SetUpDisplay(Program& p);

}  // namespace qw
