// The one set of exit statuses of the program, for the chain, the presenters
// and main alike.
#pragma once

namespace qw {

enum class ExitStatus : int {
  kOk = 0,           // every orderly end, a closed window included
  kErrorInTrap = 1,  // an error inside the error trap itself
  kUsage = 2,        // a bad command line, a key script or snapshot folder that cannot be used, no display
  kKeysRanOut = 3,   // a headless key script ran out while the program waited for a key
  kBreak = 130,      // the break key
};

// Ended by signal `signal` (SIGTERM, SIGHUP, ...): 128 + its number.
constexpr ExitStatus SignalStatus(int signal) { return static_cast<ExitStatus>(128 + signal); }

constexpr int StatusNumber(ExitStatus status) { return static_cast<int>(status); }

}  // namespace qw
