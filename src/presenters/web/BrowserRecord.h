// The learning record in the browser's storage, for the browser's main: the
// page (record.js) keeps the lines of one learner's record, says once when
// it cannot, and offers the record as a download at the end of a run.
#pragma once

#include <filesystem>
#include <string>

namespace qw {

// The record of `learner` is kept from now on, for the run `run` (its id);
// the page offers its download and its clearing when the run ends, and
// sends its lines to a Learning Record Store when the site names one
// (lrs.js).
void OpenBrowserRecord(const std::string& learner, const std::string& run);

// Appends `line` (whole JSON, without its line end) to the record; gives
// whether the storage kept it. One the storage does not keep stays in the
// page for the download, and the page says so, once.
bool AppendBrowserRecord(const std::string& line);

// Writes the record kept so far into the file `path` of the in-memory
// folder, for reading it back as the native program reads its file.
void CopyBrowserRecord(const std::filesystem::path& path);

}  // namespace qw
