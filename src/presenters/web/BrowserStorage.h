// The browser's storage (localStorage) as the disk under the program's
// folder: each file kept under its own name, with the same bytes (one
// character a byte). The browser's main loads the files into the in-memory
// folder before the run and stores each file as the file services complete
// it, before it takes its name, so a browser that refuses the storage is a
// disk that refuses the write.
#pragma once

#include <filesystem>
#include <string>

namespace qw {

// Writes into `folder` every file the browser keeps under `name`, letter
// case aside. A browser that gives no storage gives no files.
void LoadStoredFiles(const std::filesystem::path& folder, const std::string& name);

// Keeps the content of the file at `from` under `name`: 0, or the errno of a
// write that the disk refused (ENOSPC when the storage is full, EACCES when
// the browser allows none, EIO when `from` cannot be read).
int StoreFile(const std::filesystem::path& from, const std::string& name);

}  // namespace qw
