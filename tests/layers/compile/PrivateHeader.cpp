// Built against the terminal presenter's target: the header it exports is
// found, but its key decoder is a header of its own, not one it exports, so
// the compiler must not find that one.
#include "presenters/terminal/TerminalPresenter.h"

#include "presenters/terminal/KeyDecoder.h"
