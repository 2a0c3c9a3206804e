// Snapshots of the screen: the text grid as UTF-8 (25 lines of 80) and the
// 640x350 picture as PNG in the exact colours. Headless runs write them;
// tests compare them with golden files.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Picture.h"
#include "platform/Screen.h"

namespace qw {

// The 25 rows of 80 characters, each ended by a line feed. On the graphics
// page a cell shows the character printed there, or a blank.
std::string SnapshotText(const Screen& screen);

// Writes the picture as an 8-bit RGB PNG; false (and `error`) on failure.
bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error);

// Writes `stem`.txt and `stem`.png in `dir`.
bool WriteSnapshot(const std::filesystem::path& dir, const std::string& stem, const Screen& screen, std::string& error);

}  // namespace qw
