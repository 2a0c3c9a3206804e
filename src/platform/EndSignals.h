// The signals that end a run in order: every signal whose own action ends
// the process and that a handler can catch. A presenter that takes signals
// (the window; the terminal holds the same list in TerminalSignals) ends
// the run on each with 128 + its number, after the record's run line, as
// it ends on SIGTERM. One the program was started with ignored (nohup, a
// background job) stays ignored.
#pragma once

#include <signal.h>

namespace qw {

inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                      SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS};

}  // namespace qw
