// Built against the terminal presenter's target: its key decoder is a header
// of its own, not one it exports, so the compiler must not find it.
#include "presenters/terminal/TerminalPresenter.h"
#include "presenters/terminal/KeyDecoder.h"
