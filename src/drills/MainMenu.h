// The main menu: the product heading, five numbered choices, one key.
//
// The chain enters it by ShowMainMenu (cleared screen) or, in the EGA/VGA
// flavour on the way in from the instructions, by DrawMenuFrame (the heading
// framed on the graphics page). Both end in TakeMenuChoice, which hands on to
// a problem set or to the results table.
#pragma once

#include "control/Steps.h"

namespace qw {

class Program;

// Clears the screen, then DrawMainMenu.
Next ShowMainMenu(Program& p);

// EGA/VGA only: clears the page, draws the two outlines around the heading
// and the brown band between them, then DrawMainMenu without clearing.
Next DrawMenuFrame(Program& p);

// Prints the heading and the choices, then TakeMenuChoice.
Next DrawMainMenu(Program& p);

// Polls until one of the keys 1 to 5 arrives; every other key is dropped
// with nothing shown. 1 to 4 start that problem set, 5 the results table.
Next TakeMenuChoice(Program& p);

}  // namespace qw
