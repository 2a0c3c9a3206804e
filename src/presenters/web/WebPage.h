// What the page shows around the screen: a message in place of a run (a bad
// option in the address, the usage), and the end of a run (its message, if
// any, and the "Start again" button). Called by the browser's main.
#pragma once

#include <string>

namespace qw {

// Shows `text` on the page; the screen is not shown.
void ShowPageMessage(const std::string& text);

// The run is over: the last screen stays, with `message` (when not empty)
// and the "Start again" button under it.
void ShowRunEnded(const std::string& message);

}  // namespace qw
