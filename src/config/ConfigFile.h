// What the configuration steps share: the two spellings the file is opened
// by.
// Used by ReadConfiguration, WriteConfiguration and HandleProgramError only.
#pragma once

namespace qw {

// Reading opens the file by the first name, writing and the recovery by the
// second; the file services match names without regard to case, so both
// reach the one file, and a new file gets the second.
inline constexpr const char* kConfigNameForReading = "QWIZARD.CFG";
inline constexpr const char* kConfigNameForWriting = "qwizard.cfg";

}  // namespace qw
